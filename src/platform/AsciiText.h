// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace rq {

// Byte-text helpers. Names and fields are bytes of a single-byte code page; only the ASCII
// letters have a letter case here, every other byte compares as itself.

constexpr char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The UTF-8 byte-order mark that spreadsheet programs put in front of a text file. Readers pass
// over it at the very start of a file; nothing this program writes starts with it.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes without a byte-order mark at their start.
inline std::string_view WithoutByteOrderMark(std::string_view bytes)
{
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return bytes;
}

// The ten characters that start a comment line in camera files and the settings file.
inline constexpr std::string_view kCommentCharacters = "\\/:\"<>|;!#";

// Inline: the export and the import call these several times per line.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// Byte order with ASCII letters folded to lower case; texts equal that way are ordered by
// their original bytes, so the order is total and the same everywhere.
int CompareIgnoringCase(std::string_view a, std::string_view b);

// Removes the space character (not tabs) at both ends. A blank text gives an empty view that
// still points into the text: a null one would be handed on to memcpy by callers that copy.
inline std::string_view TrimBlanks(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.substr(first, last - first);
}

// First letter of every word upper case, every other letter lower case. Words are separated
// by blank, tab, line feed, vertical tab, form feed, carriage return and NUL.
std::string ProperCase(std::string_view text);

std::string ToLowerAscii(std::string_view text);

} // namespace rq
