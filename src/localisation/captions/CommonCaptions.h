// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::common_caption {

// Texts several windows share: a folder's trouble, "of" between two counts, and the language
// file's code for Qt's own texts.
// clang-format off
inline constexpr CaptionKey kExportFolderMissing{"MessageExportFolderMissing", "The folder does not exist.", CaptionForm::Verbatim};
inline constexpr CaptionKey kExportFolderReadOnly{"MessageExportFolderReadOnly", "The folder cannot be written to.", CaptionForm::Verbatim};
// Between the files done and the files found during an import: "120 of 30000 File(s)".
inline constexpr CaptionKey kCountOf{"LabelCountOf", "of", CaptionForm::Verbatim};
// The code of Qt's own translations (qtbase_<code>.qm) for the chosen language.
inline constexpr CaptionKey kLanguageCode{"LanguageCode", "", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {kExportFolderMissing, kExportFolderReadOnly, kCountOf,
                                      kLanguageCode};

} // namespace rq::common_caption
