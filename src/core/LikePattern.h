#pragma once

#include <string_view>

namespace rq {

// The file-name pattern language: "*" any run, "?" one character, "#" one digit,
// "[list]" one character of the list (ranges such as a-z allowed), "[!list]" one character
// not in it, anything else itself. The whole text must match; ASCII letter case is ignored.
enum class PatternResult { NoMatch, Match, Malformed };

PatternResult MatchLikePattern(std::string_view text, std::string_view pattern);

} // namespace rq
