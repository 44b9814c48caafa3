// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LikePattern.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace rq {

namespace {

// Compiles wildcard patterns into tokens and 256-bit character sets, then walks texts against
// them. Reading a pattern also counts its fixed characters, by which Matches refuses texts of
// unfit length, and gathers its literal prefix, by which LikePatternList picks the patterns worth
// trying. Characters are compared as unsigned bytes, so those above 127 sort after ASCII.
bool InRange(char c, char low, char high)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
}

// Ignores case by trying the character as given, lowered and raised against the written bounds,
// then lowered against lowered bounds. The last test can widen a range: "0-Z" also takes '_' (95),
// which lies between '0' (48) and 'z' (122).
bool RangeContains(char low, char high, char c)
{
    const char lower = AsciiLower(c);
    return InRange(c, low, high) || InRange(lower, low, high) ||
           InRange(AsciiUpper(c), low, high) || InRange(lower, AsciiLower(low), AsciiLower(high));
}

// Has to split the list just as ListCharacters does: a range's end is not reused as the next
// start, so "a-c-e" is the range a-c, then '-' and 'e'. Bounds compare as written, before any case
// folding; equal ones pass.
bool RangesAscend(std::string_view set)
{
    for (std::size_t i = 0; i + 2 < set.size(); ++i) {
        if (set[i + 1] == '-') {
            if (static_cast<unsigned char>(set[i]) > static_cast<unsigned char>(set[i + 2]))
                return false;
            i += 2;
        }
    }
    return true;
}

// The characters a list stands for. A single character is itself in both letter cases; a
// range is worked out over the 256 characters, once per different range in a long list.
std::array<std::uint64_t, 4> ListCharacters(std::string_view set, bool negated)
{
    std::array<std::uint64_t, 4> bits{};
    const auto add = [&bits](char c) {
        const auto u = static_cast<unsigned char>(c);
        bits[u / 64] |= std::uint64_t{1} << (u % 64);
    };
    // One flag per pair of bounds, 256 * 256 in all, made only for lists over 64 characters, where
    // skipping repeats outweighs the allocation.
    std::vector<bool> seenRange(set.size() > 64 ? 65536 : 0, false);
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i + 2 < set.size() && set[i + 1] == '-') {
            const char low = set[i];
            const char high = set[i + 2];
            i += 2;
            if (!seenRange.empty()) {
                // The low bound fills the upper byte: a-z gives 0x61 << 8 | 0x7A = 0x617A.
                const std::size_t range =
                    static_cast<unsigned char>(low) << 8 | static_cast<unsigned char>(high);
                if (seenRange[range])
                    continue;
                seenRange[range] = true;
            }
            for (unsigned u = 0; u < 256; ++u) {
                if (RangeContains(low, high, static_cast<char>(u)))
                    add(static_cast<char>(u));
            }
        } else {
            // Exactly the characters whose lower case is this one's.
            const char lower = AsciiLower(set[i]);
            add(lower);
            add(AsciiUpper(lower));
        }
    }
    // Flipped only after both letter cases are in, so "[!a]" refuses 'A' as well as 'a'.
    if (negated) {
        for (auto& word : bits)
            word = ~word;
    }
    return bits;
}

} // namespace

LikePattern::LikePattern(std::string_view pattern) : LikePattern(pattern, false) {}

LikePattern::LikePattern(std::string_view pattern, bool keepAllTokens)
{
    bool wild = false;
    // Without keepAllTokens at most 4097 fixed tokens are kept, each with at most one star before
    // it: 2 * 4096 + 2 = 8194.
    m_tokens.reserve(std::min(pattern.size(), 2 * kLongestTokenText + 2));
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Past the text length worth matching, only what tells a malformed pattern is read.
        const bool keep = keepAllTokens || m_fixed <= kLongestTokenText;
        if (c == '*') {
            m_hasStar = true;
            wild = true;
            // A run of stars becomes one token, since "**" matches just what "*" does.
            if (keep && (m_tokens.empty() || m_tokens.back().kind != Kind::Star))
                m_tokens.push_back({Kind::Star, 0, 0});
        } else if (c == '?' || c == '#') {
            wild = true;
            ++m_fixed;
            if (keep)
                m_tokens.push_back({c == '?' ? Kind::Any : Kind::Digit, 0, 0});
        } else if (c == '[') {
            const auto close = pattern.find(']', i + 1);
            if (close == std::string_view::npos) {
                m_malformed = true;
                break;
            }
            std::string_view set = pattern.substr(i + 1, close - i - 1);
            i = close;
            // Neither wild nor m_fixed changes here, so "a[]b" still counts as the plain text
            // "ab".
            if (set.empty())
                continue; // "[]" matches the empty text
            const bool negated = set.front() == '!';
            if (negated)
                set.remove_prefix(1);
            // "[!]" gets through with an empty set, whose complement takes any one character.
            if (!RangesAscend(set)) {
                m_malformed = true;
                break;
            }
            wild = true;
            ++m_fixed;
            if (keep) {
                // The index is the size before the push below, so the token must be added first.
                m_tokens.push_back({Kind::Set, 0, static_cast<std::uint32_t>(m_sets.size())});
                m_sets.push_back(ListCharacters(set, negated));
            }
        } else {
            ++m_fixed;
            if (keep)
                m_tokens.push_back({Kind::Literal, AsciiLower(c), 0});
            if (!wild)
                m_prefix += AsciiLower(c);
        }
    }
    if (m_malformed) {
        m_tokens.clear();
        m_sets.clear();
        return;
    }
    if (!wild)
        m_plain = m_prefix;
    // The tokens stop partway through such a pattern and would match wrongly, so they are dropped
    // and the text is kept for Matches to read again in full.
    if (!keepAllTokens && m_fixed > kLongestTokenText) {
        m_tokens.clear();
        m_sets.clear();
        m_longPattern.assign(pattern);
    }
}

bool LikePattern::Matches(std::string_view text) const
{
    // Without a star the lengths must be equal: "a?c" has three fixed characters and takes only
    // three-character texts.
    if (m_malformed || text.size() < m_fixed || (!m_hasStar && text.size() != m_fixed))
        return false;
    if (!m_longPattern.empty())
        return LikePattern(m_longPattern, true).MatchesTokens(text);
    return MatchesTokens(text);
}

// On a mismatch the latest star takes one character more and the walk resumes behind it; earlier
// stars need no second try. With "a*bc" on "abbc", the star first takes nothing, 'c' fails on the
// second 'b', then the star takes one 'b' and "bc" fits.
bool LikePattern::MatchesTokens(std::string_view text) const
{
    const auto matchesOne = [this](const Token& token, char c) {
        switch (token.kind) {
        case Kind::Any:
            return true;
        case Kind::Digit:
            return c >= '0' && c <= '9';
        case Kind::Set: {
            const auto u = static_cast<unsigned char>(c);
            return (m_sets[token.set][u / 64] >> (u % 64) & 1) != 0;
        }
        case Kind::Literal:
            return token.literal == AsciiLower(c);
        case Kind::Star:
            break;
        }
        return false;
    };
    // Every token but "*" takes exactly one character, so the classic single-backtrack
    // wildcard walk is exact.
    std::size_t t = 0, n = 0;
    // The token count stands for "no star met yet", as no token has that index.
    std::size_t starToken = m_tokens.size(), starText = 0;
    while (n < text.size()) {
        if (t < m_tokens.size() && m_tokens[t].kind == Kind::Star) {
            starToken = t++;
            starText = n;
        } else if (t < m_tokens.size() && matchesOne(m_tokens[t], text[n])) {
            ++t;
            ++n;
        } else if (starToken != m_tokens.size()) {
            t = starToken + 1;
            n = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over take the empty text, so "ab*" matches "ab".
    while (t < m_tokens.size() && m_tokens[t].kind == Kind::Star)
        ++t;
    return t == m_tokens.size();
}

PatternResult MatchLikePattern(std::string_view text, std::string_view pattern)
{
    const LikePattern compiled(pattern);
    if (compiled.IsMalformed())
        return PatternResult::Malformed;
    return compiled.Matches(text) ? PatternResult::Match : PatternResult::NoMatch;
}

LikePatternList::LikePatternList(const std::vector<std::string>& patterns) : m_absent(false)
{
    // The views point into patterns, which outlives this set.
    std::unordered_set<std::string_view> wildSeen;
    wildSeen.reserve(patterns.size());
    for (const std::string& text : patterns) {
        LikePattern pattern(text);
        if (pattern.IsMalformed()) {
            m_malformed = true;
            break;
        }
        if (pattern.PlainText()) {
            m_plain.insert(*pattern.PlainText());
        } else if (wildSeen.insert(text).second) {
            // Copied because the pattern holding it is moved from on the next line.
            const std::string prefix = pattern.LiteralPrefix();
            m_wild[prefix].push_back(std::move(pattern));
        }
    }
    for (const auto& [prefix, list] : m_wild)
        m_prefixLengths.push_back(prefix.size());
    // Ascending order lets Matches stop at the first length beyond the text, and dropping
    // duplicates spares repeated look-ups: prefixes "ab", "cd" and "x" leave 1 and 2.
    std::sort(m_prefixLengths.begin(), m_prefixLengths.end());
    m_prefixLengths.erase(std::unique(m_prefixLengths.begin(), m_prefixLengths.end()),
                          m_prefixLengths.end());
}

bool LikePatternList::Matches(std::string_view text) const
{
    if (m_plain.empty() && m_wild.empty())
        return false;
    std::string lowered(text);
    for (char& c : lowered)
        c = AsciiLower(c);
    if (m_plain.count(lowered) != 0)
        return true;
    for (const std::size_t length : m_prefixLengths) {
        if (length > lowered.size())
            break;
        // Length 0 looks up the empty prefix, where patterns that begin with a wildcard are kept,
        // so these are tried on any text not already found among the plain ones.
        const auto found = m_wild.find(lowered.substr(0, length));
        if (found == m_wild.end())
            continue;
        for (const auto& pattern : found->second) {
            if (pattern.Matches(text))
                return true;
        }
    }
    return false;
}

} // namespace rq
