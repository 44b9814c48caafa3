// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/MarkupText.h"

#include "formats/Windows1252.h"

#include <array>

namespace rq {

namespace {

// The bytes a text of one kind cannot take as they are; every other byte is copied in runs.
using SpecialBytes = std::array<bool, 256>;

constexpr SpecialBytes MakeSpecial(std::string_view marks, bool high)
{
    SpecialBytes special{};
    for (std::size_t b = 0; b < 0x20; ++b)
        special[b] = true;
    for (const char c : marks)
        special[static_cast<unsigned char>(c)] = true;
    for (std::size_t b = 0x80; b < 0x100; ++b)
        special[b] = high;
    return special;
}

constexpr SpecialBytes kXmlUtf8 = MakeSpecial("&<>\"'", false);
constexpr SpecialBytes kXml1252 = MakeSpecial("&<>\"'", true);
constexpr SpecialBytes kJsonUtf8 = MakeSpecial("\"\\", false);
constexpr SpecialBytes kJson1252 = MakeSpecial("\"\\", true);

void AppendXmlEscape(std::string& out, char c)
{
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
        // The other control characters have no place in XML 1.0.
        out.push_back('?');
    }
}

void AppendJsonEscape(std::string& out, char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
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
    } else {
        out += "\\u00";
        out.push_back(kHex[u >> 4]);
        out.push_back(kHex[u & 0xF]);
    }
}

// Runs of bytes that need nothing are appended whole: most names need no escape at all. A run
// of bytes of 0x80 and above (only special for a code-page text) is converted to UTF-8.
template <void (*Escape)(std::string&, char)>
void AppendEscaped(std::string& out, std::string_view text, const SpecialBytes& special)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* const run = p;
        while (p < end && !special[static_cast<unsigned char>(*p)])
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end)
            return;
        if (static_cast<unsigned char>(*p) >= 0x80) {
            const char* const high = p;
            while (p < end && static_cast<unsigned char>(*p) >= 0x80)
                ++p;
            AppendWindows1252AsUtf8(out,
                                    std::string_view(high, static_cast<std::size_t>(p - high)));
            continue;
        }
        Escape(out, *p++);
    }
}

} // namespace

void AppendXmlUtf8Text(std::string& out, std::string_view utf8)
{
    AppendEscaped<&AppendXmlEscape>(out, utf8, kXmlUtf8);
}

void AppendXmlText(std::string& out, std::string_view windows1252)
{
    AppendEscaped<&AppendXmlEscape>(out, windows1252, kXml1252);
}

void AppendJsonUtf8String(std::string& out, std::string_view utf8)
{
    out.push_back('"');
    AppendEscaped<&AppendJsonEscape>(out, utf8, kJsonUtf8);
    out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view windows1252)
{
    out.push_back('"');
    AppendEscaped<&AppendJsonEscape>(out, windows1252, kJson1252);
    out.push_back('"');
}

} // namespace rq
