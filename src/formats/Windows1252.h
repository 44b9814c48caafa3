// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace rq {

// Camera names are bytes in the Windows code page (Windows-1252 in practice); XML and JSON
// hold UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// go to the control characters of the same number, so that every byte round-trips.

// Each byte as the character it stands for in Windows-1252, in UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);
void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes);

// UTF-8 back to Windows-1252: a character the code page has becomes its byte, any other (and
// each byte of a broken UTF-8 sequence) becomes '?'.
std::string Utf8ToWindows1252(std::string_view utf8);

} // namespace rq
