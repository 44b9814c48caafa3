// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace rq {

bool IsValidUtf8(std::string_view bytes);

// Text of a language file for display, as UTF-8: kept when the bytes are valid UTF-8,
// otherwise read as Windows-1252.
std::string DecodeForDisplay(std::string_view bytes);

// The first `count` characters: code points when the text is valid UTF-8, bytes otherwise.
std::string_view FirstCharacters(std::string_view text, std::size_t count);

} // namespace rq
