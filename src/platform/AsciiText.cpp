// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AsciiText.h"

namespace rq {

// Comparisons, searches and case changes on byte text that fold only the ASCII letters, through
// AsciiLower and AsciiUpper. The prefix, suffix and substring tests check the length first and
// leave the matching to EqualsIgnoringCase, so an empty prefix, suffix or part matches any text.
// The functions share no state; those that change case work on a copy.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    if (part.empty())
        return true;
    if (part.size() > text.size())
        return false;
    const char first = AsciiLower(part.front());
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        // The folded first byte is compared first, so a position where it differs costs no call.
        if (AsciiLower(text[i]) == first && EqualsIgnoringCase(text.substr(i, part.size()), part))
            return true;
    }
    return false;
}

int CompareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, since char may be signed and bytes from 0x80 up would then sort before the
        // ASCII ones.
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Equal when folded, so the original bytes decide: "Ab" comes before "ab" (0x41 < 0x61), and 0
    // is left for identical texts.
    const int raw = a.compare(b);
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

std::string ProperCase(std::string_view text)
{
    std::string out(text);
    bool wordStart = true;
    for (char& c : out) {
        const bool separator =
            c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0';
        if (separator) {
            wordStart = true;
            continue;
        }
        c = wordStart ? AsciiUpper(c) : AsciiLower(c);
        wordStart = false;
    }
    return out;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

} // namespace rq
