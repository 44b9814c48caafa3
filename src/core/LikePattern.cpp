/*
 * Matches a text against a wildcard pattern, ignoring ASCII letter case. The pattern is first
 * compiled into tokens, and a malformed one is reported before any of the text is looked at. The
 * walk then compares text and tokens from left to right, going back to the latest star when a
 * comparison fails. The tokens refer to the pattern's own characters, so they are valid only while
 * the pattern is.
 */
#include "core/LikePattern.h"

#include "platform/AsciiText.h"

#include <vector>

namespace rq {

namespace {

enum class TokenKind { Star, Any, Digit, Set, Literal };

struct Token
{
    explicit Token(TokenKind k, char c = 0) : kind(k), literal(c) {}
    TokenKind kind;
    char literal = 0;
    bool negated = false;
    std::string_view set; // the list between the brackets, "!" removed
};

// Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
bool InRange(char c, char low, char high)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
}

// A range is tried with the character as given and in both cases, so a-f accepts C through its
// lower-case form.
bool SetContains(std::string_view set, char c)
{
    const char lower = AsciiLower(c);
    const char upper = AsciiUpper(c);
    for (std::size_t i = 0; i < set.size(); ++i) {
        // A hyphen forms a range only with a character on both sides; at the start or end of the
        // set it stands for itself.
        if (i + 2 < set.size() && set[i + 1] == '-') {
            const char low = set[i];
            const char high = set[i + 2];
            if (InRange(c, low, high) || InRange(lower, low, high) || InRange(upper, low, high) ||
                InRange(lower, AsciiLower(low), AsciiLower(high)))
                return true;
            i += 2;
        } else if (AsciiLower(set[i]) == lower) {
            return true;
        }
    }
    return false;
}

// Steps through the set just as SetContains does, so both agree on what is a range. A descending
// one such as z-a makes the whole pattern malformed.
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

bool Compile(std::string_view pattern, std::vector<Token>& tokens)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') {
            // A run of stars matches the same as one, so only the first is kept.
            if (tokens.empty() || tokens.back().kind != TokenKind::Star)
                tokens.emplace_back(TokenKind::Star);
        } else if (c == '?') {
            tokens.emplace_back(TokenKind::Any);
        } else if (c == '#') {
            tokens.emplace_back(TokenKind::Digit);
        } else if (c == '[') {
            // The first closing bracket ends the set, so it can't be a member of one. An opening
            // bracket that is never closed makes the pattern malformed.
            const auto close = pattern.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            std::string_view set = pattern.substr(i + 1, close - i - 1);
            i = close;
            if (set.empty())
                continue; // "[]" matches the empty text
            Token token(TokenKind::Set);
            // [!] leaves a negated empty set, which accepts any one character, whereas [] adds no
            // token at all.
            if (set.front() == '!') {
                token.negated = true;
                set.remove_prefix(1);
            }
            if (!RangesAscend(set))
                return false;
            token.set = set;
            tokens.push_back(token);
        } else {
            tokens.emplace_back(TokenKind::Literal, c);
        }
    }
    return true;
}

bool TokenMatches(const Token& token, char c)
{
    switch (token.kind) {
    case TokenKind::Any:
        return true;
    case TokenKind::Digit:
        return c >= '0' && c <= '9';
    case TokenKind::Set:
        return SetContains(token.set, c) != token.negated;
    case TokenKind::Literal:
        return AsciiLower(token.literal) == AsciiLower(c);
    // The walk in MatchLikePattern handles stars before it asks here.
    case TokenKind::Star:
        break;
    }
    return false;
}

} // namespace

PatternResult MatchLikePattern(std::string_view text, std::string_view pattern)
{
    std::vector<Token> tokens;
    tokens.reserve(pattern.size());
    if (!Compile(pattern, tokens))
        return PatternResult::Malformed;

    // Every token but "*" takes exactly one character, so the classic single-backtrack
    // wildcard walk is exact and linear in practice.
    std::size_t t = 0, n = 0;
    // tokens.size() serves as the mark for no star met yet.
    std::size_t starToken = tokens.size(), starText = 0;
    while (n < text.size()) {
        if (t < tokens.size() && tokens[t].kind == TokenKind::Star) {
            starToken = t++;
            starText = n;
        } else if (t < tokens.size() && TokenMatches(tokens[t], text[n])) {
            ++t;
            ++n;
        } else if (starToken != tokens.size()) {
            // The latest star takes one more character and the tokens after it start over. For *ab
            // on aab, b fails at the second a, the star takes the first a, and ab then matches the
            // rest.
            t = starToken + 1;
            n = ++starText;
        } else {
            return PatternResult::NoMatch;
        }
    }
    // With the text used up, remaining stars match nothing, so a* accepts a; any other token left
    // over means no match.
    while (t < tokens.size() && tokens[t].kind == TokenKind::Star)
        ++t;
    return t == tokens.size() ? PatternResult::Match : PatternResult::NoMatch;
}

} // namespace rq
