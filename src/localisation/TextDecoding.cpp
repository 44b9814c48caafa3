// SPDX-License-Identifier: GPL-3.0-or-later
#include "localisation/TextDecoding.h"

#include <array>
#include <cstdint>

namespace rq {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined (then the
// byte is shown as the C1 control of the same value, as Windows does).
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// There is no four-byte form: the callers pass a 16-bit table entry or a single byte, so cp stays
// below 0x10000. For example, 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the UTF-8 sequence starting at i, 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t length;
    std::uint32_t cp;
    // C0 and C1 are left out because they could only begin a two-byte form of a value below 0x80,
    // which UTF-8 forbids.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
    // from reading past the end.
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The lead byte alone does not rule out overlong forms, surrogates or values past the Unicode
    // range: E0 80 80 would give 0, and F4 90 80 80 would give 0x110000.
    if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string DecodeForDisplay(std::string_view bytes)
{
    // The choice is made for the whole text: one invalid byte anywhere means that valid multi-byte
    // sequences elsewhere are also converted byte by byte.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // An estimate only: table entries from 0x800 up take three bytes, and the string grows if many
    // of them occur.
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0 && kCp1252High[b - 0x80] != 0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string_view FirstCharacters(std::string_view text, std::size_t count)
{
    // Checked first because the loop below steps by sequence length, which would be 0 at an
    // invalid byte and leave i stuck there.
    if (!IsValidUtf8(text))
        return text.substr(0, count);
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n)
        i += Utf8SequenceLength(text, i);
    return text.substr(0, i);
}

} // namespace rq
