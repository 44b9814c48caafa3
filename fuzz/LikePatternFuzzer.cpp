// SPDX-License-Identifier: GPL-3.0-or-later
// The file-name pattern matcher with arbitrary names and patterns. The input is
// name NUL pattern; without a NUL the whole input is both.
#include "FuzzSupport.h"

#include "platform/AsciiText.h"
#include "settings/LikePattern.h"
#include "support/ReferenceLikePattern.h"

#include <cstdint>

using namespace rq;
using rq::fuzz::Require;

namespace {

// A pattern that matches exactly the text: every special character in a one-character list.
std::string Escaped(std::string_view text)
{
    std::string pattern;
    for (const char c : text) {
        // A closing bracket needs no list of its own, since it is special only after an opening
        // one. The name "a*b[" becomes "a[*]b[[]".
        if (c == '*' || c == '?' || c == '#' || c == '[') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = rq::fuzz::AsBytes(data, size);
    // Only the first NUL splits the input, so the name holds none while the pattern may hold later
    // ones. Without a NUL, find gives npos and substr(0, npos) takes the whole input as the name.
    const auto nul = bytes.find('\0');
    const std::string_view name = bytes.substr(0, nul);
    const std::string_view pattern = nul == std::string_view::npos ? bytes : bytes.substr(nul + 1);

    const PatternResult result = MatchLikePattern(name, pattern);
    const bool wellFormed = rq::test::ReferenceWellFormed(pattern);
    // Both sides are bool, so "!=" demands that exactly one holds: malformed or well formed.
    Require((result == PatternResult::Malformed) != wellFormed,
            "malformed exactly when the plain reading says so", pattern);
    // Longer inputs skip just this comparison with the reference; the checks below still run on
    // them.
    if (wellFormed && name.size() <= 64 && pattern.size() <= 64)
        Require((result == PatternResult::Match) == rq::test::ReferenceMatch(name, pattern),
                "the compiled pattern matches as the plain reading does", pattern);
    if (result == PatternResult::Malformed)
        Require(pattern.find('[') != std::string_view::npos,
                "only a bracket list can make a pattern malformed", pattern);
    // A pattern that matched has no list left open, so the added star acts as a wildcard and takes
    // "tail.asc".
    if (result == PatternResult::Match) {
        // What matches the whole name also matches it with anything after a final "*".
        std::string longer(name);
        longer += "tail.asc";
        Require(MatchLikePattern(longer, std::string(pattern) + "*") == PatternResult::Match,
                "pattern + \"*\" matches the name with anything appended", pattern);
    }

    Require(MatchLikePattern(name, "*") == PatternResult::Match, "\"*\" matches every name", name);
    Require(MatchLikePattern(name, "**") == PatternResult::Match, "\"**\" matches every name",
            name);
    const std::string exact = Escaped(name);
    // Each special character adds two brackets, so the two are equal exactly when the name has
    // none and can serve as its own pattern.
    if (exact == name)
        Require(MatchLikePattern(name, name) == PatternResult::Match,
                "a name without special characters matches itself", name);
    Require(MatchLikePattern(name, exact) == PatternResult::Match,
            "a name matches its escaped form", exact);
    // Upper-casing leaves the brackets and the special characters inside them alone: "ab*" gives
    // "AB[*]", which must still match "ab*".
    Require(MatchLikePattern(name, UpperAscii(exact)) == PatternResult::Match,
            "letter case is ignored", exact);
    Require(MatchLikePattern(name, "*" + exact + "*") == PatternResult::Match,
            "a name matches its escaped form between stars", exact);
    // An empty name stays out because substr(1) on it would throw.
    if (!name.empty()) {
        Require(MatchLikePattern(name, exact + "?") == PatternResult::NoMatch,
                "one \"?\" too many does not match", exact);
        // The first character is dropped before escaping. Cutting the escaped form of "*b", which
        // is "[*]b", would leave the broken list "*]b".
        Require(MatchLikePattern(name, "?" + Escaped(name.substr(1))) == PatternResult::Match,
                "\"?\" takes any one character", exact);
    }
    return 0;
}
