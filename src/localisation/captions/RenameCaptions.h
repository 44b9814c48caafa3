// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::rename_caption {

// The rename box: why a name is refused.
// clang-format off
// A refused rename.
inline constexpr CaptionKey kRenameNameTaken{"MessageRenameNameTaken", "A camera file of this name already exists.", CaptionForm::Verbatim};
inline constexpr CaptionKey kRenameInvalidCharacter{"MessageRenameInvalidCharacter", "A name may not contain any of these characters:", CaptionForm::Verbatim};
inline constexpr CaptionKey kRenameLeadingDot{"MessageRenameLeadingDot", "A name may not begin with a dot.", CaptionForm::Verbatim};
inline constexpr CaptionKey kRenameControlCharacter{"MessageRenameControlCharacter", "A name may not contain control characters.", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {kRenameNameTaken, kRenameInvalidCharacter, kRenameLeadingDot,
                                      kRenameControlCharacter};

} // namespace rq::rename_caption
