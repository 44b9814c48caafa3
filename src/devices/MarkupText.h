// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace rq {

// The one place where the device writers escape text for XML and JSON. Camera names and
// file names are bytes in the Windows code page; they are written as UTF-8
// (formats/Windows1252.h), escaped for the markup. Captions are UTF-8 already.

// Text for an XML element or a double-quoted attribute: &, <, >, " and ' as entities, tab,
// LF and CR as character references, the other control characters XML 1.0 forbids as '?'.
void AppendXmlText(std::string& out, std::string_view windows1252);
void AppendXmlUtf8Text(std::string& out, std::string_view utf8);

// A JSON string, quotes included: ", \ and the control characters escaped (RFC 8259).
void AppendJsonString(std::string& out, std::string_view windows1252);
void AppendJsonUtf8String(std::string& out, std::string_view utf8);

} // namespace rq
