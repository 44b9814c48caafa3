// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Windows1252.h"

#include <array>
#include <cstdint>

namespace rq {

namespace {

// The characters of 0x80 to 0x9F; the undefined ones stand for themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Handles characters up to 0xFFFF in one to three bytes; that is enough here, since the callers
// pass only table entries and byte values. A larger character would need a fourth branch.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // For example 0x20AC splits into 0x2, 0x02 and 0x2C and becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The byte of a character, or '?' when the code page lacks it.
char ByteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // The table is searched backwards from character to byte: 0x20AC is found at index 0 and gives
    // 0x80. An undefined byte's entry equals its own number, so 0x81 gives 0x81 again.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes)
{
    for (const char b : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the first test and
        // index the table wrongly.
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80)
            out.push_back(b);
        else if (u < 0xA0)
            AppendUtf8(out, kHighControls[u - 0x80]);
        else
            AppendUtf8(out, u);
    }
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Only a lower bound, since a byte from 0x80 up grows to two or three.
    out.reserve(bytes.size());
    AppendWindows1252AsUtf8(out, bytes);
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    // Enough for the whole result: each round writes no more bytes than it reads.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            // A run of ASCII at once: most names are nothing else.
            std::size_t end = i + 1;
            while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
                ++end;
            out.append(utf8.data() + i, end - i);
            i = end;
            continue;
        }
        // The length of the sequence, the smallest character it may hold, its first bits.
        std::size_t length = 0;
        char32_t c = 0;
        char32_t smallest = 0;
        // C0 and C1 could only begin overlong forms, and F5 and above only characters past
        // 0x10FFFF. They and stray continuation bytes keep length 0.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
            smallest = 0x10000;
        }
        std::size_t taken = 1;
        // Stops before a byte that does not continue the sequence, so that the next round reads it
        // as a lead of its own.
        while (length != 0 && taken < length && i + taken < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            if ((next & 0xC0u) != 0x80u)
                break;
            c = c << 6 | (next & 0x3Fu);
            ++taken;
        }
        // The smallest value catches overlong forms: E0 80 80 has the right length but decodes to
        // 0, below 0x800.
        if (length == 0 || taken != length || c < smallest || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back('?');
            // Steps over just the bytes taken, at least one, so the loop always advances: E2 82 41
            // gives "?A".
            i += length == 0 ? 1 : taken;
            continue;
        }
        out.push_back(ByteOf(c));
        i += length;
    }
    return out;
}

} // namespace rq
