#include "core/LikePattern.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

struct PatternCase
{
    const char* name;
    const char* text;
    const char* pattern;
    PatternResult expected;
};

class LikePatternTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(LikePatternTest, Matches)
{
    const auto& c = GetParam();
    EXPECT_EQ(MatchLikePattern(c.text, c.pattern), c.expected);
}

constexpr auto M = PatternResult::Match;
constexpr auto N = PatternResult::NoMatch;
constexpr auto X = PatternResult::Malformed;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, LikePatternTest, ::testing::Values(
    PatternCase{"StarMatchesAnything",      "Fixed_Camera_050.asc", "*",              M},
    PatternCase{"StarMatchesEmpty",         "",                     "*",              M},
    PatternCase{"WholeTextMustMatch",       "Fixed_Camera_050.asc", "Fixed",          N},
    PatternCase{"PrefixStar",               "Fixed_Camera_050.asc", "fixed*",         M},
    PatternCase{"UpperPatternLowerName",    "fixed_camera.asc",     "FIXED*.ASC",     M},
    PatternCase{"QuestionTakesOne",         "a1.asc",               "a?.asc",         M},
    PatternCase{"QuestionNeedsOne",         "a.asc",                "a?.asc",         N},
    PatternCase{"HashIsADigit",             "cam_050.asc",          "cam_###.asc",    M},
    PatternCase{"HashRefusesLetter",        "cam_05x.asc",          "cam_###.asc",    N},
    PatternCase{"ListMatches",              "b.asc",                "[abc].asc",      M},
    PatternCase{"ListIgnoresCase",          "B.asc",                "[abc].asc",      M},
    PatternCase{"RangeMatches",             "q.asc",                "[a-z].asc",      M},
    PatternCase{"RangeIgnoresCase",         "Q.asc",                "[a-z].asc",      M},
    PatternCase{"NegatedList",              "Intersection.asc",     "*[!r]section*",  N},
    PatternCase{"NegatedListMatches",       "DE_Section.asc",       "*[!r]section*",  M},
    PatternCase{"LiteralSpecialInList",     "a*.asc",               "a[*].asc",       M},
    PatternCase{"BacktrackingStars",        "ab_cd_ef.asc",         "*_*_*.asc",      M},
    PatternCase{"LeadingBlankIsLiteral",    "Fixed.asc",            " Fixed*",        N},
    PatternCase{"TrailingBlankNeverMatches","Fixed.asc",            "Fixed* ",        N},
    PatternCase{"UnclosedBracket",          "a.asc",                "[a",             X},
    PatternCase{"DescendingRange",          "a.asc",                "[z-a]*",         X},
    PatternCase{"EmptyPatternMatchesEmpty", "",                     "",               M},
    PatternCase{"EmptyPatternRefusesText",  "a.asc",                "",               N}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace rq
