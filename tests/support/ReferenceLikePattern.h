// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AsciiText.h"

#include <string_view>
#include <vector>

namespace rq::test {

// The file-name pattern language read plainly, straight from the pattern text with no compiled
// form and no shortcut. LikePattern's compiled matching must agree with it for every text and
// pattern.
inline bool ReferenceSetContains(std::string_view set, char c)
{
    const auto in = [](char x, char low, char high) {
        const auto u = static_cast<unsigned char>(x);
        return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
    };
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i + 2 < set.size() && set[i + 1] == '-') {
            const char low = set[i];
            const char high = set[i + 2];
            if (in(c, low, high) || in(AsciiLower(c), low, high) || in(AsciiUpper(c), low, high) ||
                in(AsciiLower(c), AsciiLower(low), AsciiLower(high)))
                return true;
            i += 2;
        } else if (AsciiLower(set[i]) == AsciiLower(c)) {
            return true;
        }
    }
    return false;
}

// Whether the pattern is one: every "[" has its "]", and every range of a list ascends.
inline bool ReferenceWellFormed(std::string_view pattern)
{
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '[')
            continue;
        const auto close = pattern.find(']', p + 1);
        if (close == std::string_view::npos)
            return false;
        std::string_view set = pattern.substr(p + 1, close - p - 1);
        if (!set.empty() && set.front() == '!')
            set.remove_prefix(1);
        for (std::size_t i = 0; i + 2 < set.size(); ++i) {
            if (set[i + 1] == '-') {
                if (static_cast<unsigned char>(set[i]) > static_cast<unsigned char>(set[i + 2]))
                    return false;
                i += 2;
            }
        }
        p = close;
    }
    return true;
}

// Whether a well-formed pattern matches the whole text: the textbook table of which pattern
// suffix matches which text suffix, filled from the ends.
inline bool ReferenceMatch(std::string_view text, std::string_view pattern)
{
    struct Piece
    {
        char kind; // '*', '?', '#', '[' or 'l' for a literal
        std::string_view set;
        bool negated = false;
        char literal = 0;
    };
    std::vector<Piece> pieces;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (c == '*' || c == '?' || c == '#') {
            pieces.push_back({c, {}, false, 0});
        } else if (c == '[') {
            const auto close = pattern.find(']', p + 1);
            std::string_view set = pattern.substr(p + 1, close - p - 1);
            p = close;
            if (set.empty())
                continue; // "[]" stands for nothing
            const bool negated = set.front() == '!';
            pieces.push_back({'[', negated ? set.substr(1) : set, negated, 0});
        } else {
            pieces.push_back({'l', {}, false, c});
        }
    }
    // after[n]: the pieces from k on match text from n on.
    std::vector<char> after(text.size() + 1, 0);
    after[text.size()] = 1;
    for (std::size_t k = pieces.size(); k-- > 0;) {
        const Piece& piece = pieces[k];
        std::vector<char> here(text.size() + 1, 0);
        for (std::size_t n = text.size() + 1; n-- > 0;) {
            if (piece.kind == '*') {
                here[n] = after[n] || (n < text.size() && here[n + 1]);
                continue;
            }
            if (n == text.size())
                continue;
            const char t = text[n];
            bool one = false;
            if (piece.kind == '?')
                one = true;
            else if (piece.kind == '#')
                one = t >= '0' && t <= '9';
            else if (piece.kind == '[')
                one = ReferenceSetContains(piece.set, t) != piece.negated;
            else
                one = AsciiLower(piece.literal) == AsciiLower(t);
            here[n] = one && after[n + 1];
        }
        after = std::move(here);
    }
    return after[0] != 0;
}

} // namespace rq::test
