// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rq {

// The file-name pattern language: "*" any run, "?" one character, "#" one digit,
// "[list]" one character of the list (ranges such as a-z allowed), "[!list]" one character
// not in it, anything else itself. The whole text must match; ASCII letter case is ignored.
enum class PatternResult { NoMatch, Match, Malformed };

// One pattern read once, to be matched against many texts. Reading costs time in proportion
// to the pattern's length; a match costs at most the text's length times the pattern's
// tokens, and nothing at all for a text shorter than the pattern's fixed characters, so a
// pattern longer than any name is refused at once however long it is.
class LikePattern
{
public:
    explicit LikePattern(std::string_view pattern);

    bool IsMalformed() const { return m_malformed; }
    // False for a malformed pattern.
    bool Matches(std::string_view text) const;
    // The pattern without wildcards, letter case lowered, when it has none: such a pattern
    // matches exactly the texts equal to it ignoring case.
    const std::optional<std::string>& PlainText() const { return m_plain; }
    // The fixed characters the pattern starts with, letter case lowered: every text it
    // matches starts with them.
    const std::string& LiteralPrefix() const { return m_prefix; }

private:
    enum class Kind : std::uint8_t { Star, Any, Digit, Set, Literal };
    struct Token
    {
        Kind kind;
        char literal;      // lowered
        std::uint32_t set; // index into m_sets
    };
    using CharSet = std::array<std::uint64_t, 4>;

    LikePattern(std::string_view pattern, bool keepAllTokens);
    bool MatchesTokens(std::string_view text) const;

    // Texts as long as this are matched through the tokens; a pattern with more fixed
    // characters keeps only its text, for the rare text that long (no file name is).
    static constexpr std::size_t kLongestTokenText = 4096;

    bool m_malformed = false;
    bool m_hasStar = false;
    std::size_t m_fixed = 0; // characters every matching text has besides what "*" takes
    std::vector<Token> m_tokens;
    std::vector<CharSet> m_sets;
    std::optional<std::string> m_plain;
    std::string m_prefix;
    std::string m_longPattern; // only when the tokens were not kept
};

PatternResult MatchLikePattern(std::string_view text, std::string_view pattern);

// The patterns of one list (a type's file-name patterns), read once: a text matches the list
// when it matches one of the patterns before the first malformed one. Patterns without
// wildcards are found by one look-up, the others are tried only on texts that start with
// their fixed first characters, and a pattern given twice is matched once.
class LikePatternList
{
public:
    // An absent list, which matches nothing.
    LikePatternList() = default;
    explicit LikePatternList(const std::vector<std::string>& patterns);

    bool IsAbsent() const { return m_absent; }
    // Whether a pattern of the list is malformed (the patterns after it are left out).
    bool HasMalformed() const { return m_malformed; }
    bool Matches(std::string_view text) const;

private:
    bool m_absent = true;
    bool m_malformed = false;
    std::unordered_set<std::string> m_plain;
    // The patterns with wildcards by their literal prefix, and the prefix lengths there are.
    std::unordered_map<std::string, std::vector<LikePattern>> m_wild;
    std::vector<std::size_t> m_prefixLengths;
};

} // namespace rq
