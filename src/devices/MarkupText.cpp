// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/MarkupText.h"

#include "formats/Windows1252.h"

namespace rq {

void AppendXmlUtf8Text(std::string& out, std::string_view utf8)
{
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
        }
    }
}

// Bytes of 0x80 and above are characters of the code page, below they are ASCII: converted
// one at a time, escaped as ASCII, with no copy of the whole text.
void AppendXmlText(std::string& out, std::string_view windows1252)
{
    for (std::size_t i = 0; i < windows1252.size(); ++i) {
        const std::string_view one = windows1252.substr(i, 1);
        if (static_cast<unsigned char>(one[0]) >= 0x80)
            AppendWindows1252AsUtf8(out, one);
        else
            AppendXmlUtf8Text(out, one);
    }
}

namespace {

// A JSON string's characters, without its quotes.
void AppendJsonBody(std::string& out, std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            out += "\\u00";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        } else {
            out.push_back(c);
        }
    }
}

} // namespace

void AppendJsonUtf8String(std::string& out, std::string_view utf8)
{
    out.push_back('"');
    AppendJsonBody(out, utf8);
    out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view windows1252)
{
    out.push_back('"');
    for (std::size_t i = 0; i < windows1252.size(); ++i) {
        const std::string_view one = windows1252.substr(i, 1);
        if (static_cast<unsigned char>(one[0]) >= 0x80)
            AppendWindows1252AsUtf8(out, one);
        else
            AppendJsonBody(out, one);
    }
    out.push_back('"');
}

} // namespace rq
