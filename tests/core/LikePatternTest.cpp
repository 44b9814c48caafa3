// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LikePattern.h"

#include "support/ReferenceLikePattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace rq {
namespace {

// Checks wildcard matching of file names, for single patterns and for lists of them. The table
// rows state the expected result by hand and put it to MatchLikePattern, to a list of one pattern
// and to the reference matcher, so a row also guards the reference. Generated patterns then rely
// on that reference to judge the compiled form on inputs nobody wrote down. The remaining tests
// cover what short random input can't reach: very long patterns, and lists in which a malformed
// entry cuts off the ones behind it.
struct PatternCase
{
    const char* name;
    const char* text;
    const char* pattern;
    // Malformed is a result of its own, separate from NoMatch, because a malformed pattern also
    // affects the list that holds it.
    PatternResult expected;
};

class LikePatternTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(LikePatternTest, Matches)
{
    const auto& c = GetParam();
    EXPECT_EQ(MatchLikePattern(c.text, c.pattern), c.expected);
    // The list of one pattern says the same, and so does the plain reading.
    const LikePatternList list({c.pattern});
    EXPECT_EQ(list.HasMalformed(), c.expected == PatternResult::Malformed);
    // A list whose only pattern is malformed has nothing left to match with, so Malformed and
    // NoMatch both expect false here; HasMalformed above is what tells them apart.
    EXPECT_EQ(list.Matches(c.text), c.expected == PatternResult::Match);
    EXPECT_EQ(test::ReferenceWellFormed(c.pattern), c.expected != PatternResult::Malformed);
    // The reference matcher is asked only about well-formed patterns, here and in the generated
    // test.
    if (c.expected != PatternResult::Malformed) {
        EXPECT_EQ(test::ReferenceMatch(c.text, c.pattern), c.expected == PatternResult::Match);
    }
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
    PatternCase{"EmptyPatternRefusesText",  "a.asc",                "",               N},
    PatternCase{"EmptyListIsNothing",       "ab.asc",               "a[]b.asc",       M},
    PatternCase{"EmptyListBeforeStar",      "ab.asc",               "ab[]*",          M},
    PatternCase{"RangeOfNonLetters",        "5.asc",                "[0-9].asc",      M},
    PatternCase{"RangeUpperBoundsLowerText","q.asc",                "[A-Z].asc",      M},
    PatternCase{"NegatedRangeIgnoresCase",  "Q.asc",                "[!a-z].asc",     N},
    PatternCase{"HighByteLiteral",          "\xE9t\xE9.asc",      "\xE9t\xE9*",   M},
    PatternCase{"HighByteInList",           "\xE9.asc",            "[\xE0-\xEF].asc", M},
    PatternCase{"StarThenFixedTooLong",     "ab",                   "*abc",           N},
    PatternCase{"NoStarLengthMustAgree",    "abcd",                 "a?c",            N},
    PatternCase{"MalformedAfterMatchingPart","a.asc",               "a.asc[",         X}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The compiled matching against the plain reading, on patterns and texts built from the few
// characters that matter, many of them near each other so that matches are common.
TEST(LikePatternReference, AgreesOnGeneratedPatternsAndTexts)
{
    // The fixed seed repeats the same cases on every run with one standard library; another
    // library may draw others, since the standard leaves the algorithm of uniform_int_distribution
    // open.
    std::mt19937 random(20261218);
    const std::string patternBytes = "ab*?#[]!-zA0.";
    // The text holds '-', '!' and ']' too, so that patterns using them as literals can find a
    // match.
    const std::string textBytes = "abAB0z.-!]";
    const auto pick = [&random](const std::string& from, std::size_t most) {
        // Both ends of the distribution are included, so a length of 0 occurs and empty patterns
        // and empty texts are tried as well.
        std::string out(std::uniform_int_distribution<std::size_t>(0, most)(random), ' ');
        for (char& c : out)
            c = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        return out;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string pattern = pick(patternBytes, 10);
        const std::string text = pick(textBytes, 8);
        // The bytes are random, so this trace is what shows the failing pair; the ASSERTs below
        // then end the test at the first disagreement.
        SCOPED_TRACE("pattern '" + pattern + "' text '" + text + "'");
        const LikePattern compiled(pattern);
        ASSERT_EQ(compiled.IsMalformed(), !test::ReferenceWellFormed(pattern));
        if (!compiled.IsMalformed()) {
            ASSERT_EQ(compiled.Matches(text), test::ReferenceMatch(text, pattern));
        }
    }
}

// Patterns longer than any file name: the compiled form keeps only what a short text needs,
// yet a long text is still matched exactly, and a fault at the very end still makes the
// pattern malformed.
TEST(LikePatternLong, LongerThanAnyNameStaysExact)
{
    const std::string run(100000, 'a');
    const LikePattern fixed(run + "*");
    EXPECT_FALSE(fixed.Matches("aaaa.asc"));
    EXPECT_TRUE(fixed.Matches(run + "tail.asc"));
    // One 'a' short: the text has 99,999 of them and then "tail.asc", 100,007 bytes in all. It is
    // longer than the fixed part, so length alone can't refuse it; the 't' at the 100,000th place
    // must.
    EXPECT_FALSE(fixed.Matches(run.substr(1) + "tail.asc"));
    // Text and fixed part are both 100,001 bytes long, so the star takes nothing and only the last
    // byte, 'a' against 'b', decides.
    EXPECT_FALSE(LikePattern("*" + run + "b").Matches(run + "a"));
    EXPECT_TRUE(LikePattern("*" + run + "b").Matches("x" + run + "b"));

    // The star before the bracket could already accept the rest of a text, yet the unclosed
    // bracket behind it must still be found.
    EXPECT_TRUE(LikePattern(run + "*[").IsMalformed());
    EXPECT_TRUE(LikePattern("*" + run + "[z-a]").IsMalformed());

    // One list of a million ranges is one character.
    std::string ranges = "[";
    // The loop appends 900,000 bytes, but the finished list accepts only a, b, c and x, in either
    // case.
    for (int i = 0; i < 300000; ++i)
        ranges += "a-c";
    ranges += "x]";
    const LikePattern list(ranges + "*.asc");
    EXPECT_TRUE(list.Matches("B.asc"));
    // The list takes the 'X' and the star takes the "1"; in the line above the star takes nothing.
    EXPECT_TRUE(list.Matches("X1.asc"));
    EXPECT_FALSE(list.Matches("d.asc"));
}

// A list: the patterns before the first malformed one count, whatever kind they are; a
// pattern without wildcards compares ignoring case, and patterns that share their first
// characters are all tried.
TEST(LikePatternListTest, MatchesWhatAnyPatternBeforeAMalformedOneMatches)
{
    // "[" is the malformed entry, so "mobile*" behind it must not count. "fixed_1*" stands there
    // twice, and three different patterns begin with "fixed_", two of them with "fixed_1".
    const LikePatternList list(
        {"Fixed_050.asc", "fixed_1*", "fixed_1?0.asc", "*_red*", "fixed_1*", "[", "mobile*"});
    EXPECT_TRUE(list.HasMalformed());
    // A list with a malformed entry is still a present one; the default-constructed list below is
    // the absent case.
    EXPECT_FALSE(list.IsAbsent());
    struct Row
    {
        const char* text;
        bool expected;
    };
    // "fixed_050.ascx" fails because a pattern without wildcards must cover the whole text.
    // "fixed_2.asc" shares "fixed_" with three patterns but fits none, and the empty text fails
    // because each usable pattern needs at least one character.
    for (const Row& row :
         {Row{"FIXED_050.ASC", true}, Row{"fixed_050.ascx", false}, Row{"Fixed_120.asc", true},
          Row{"fixed_2.asc", false}, Row{"de_RED_light.asc", true}, Row{"mobile_1.asc", false},
          Row{"", false}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(list.Matches(row.text), row.expected);
    }
    EXPECT_TRUE(LikePatternList().IsAbsent());
    // An absent list and one built from no patterns both match nothing, rather than everything.
    EXPECT_FALSE(LikePatternList().Matches("a.asc"));
    EXPECT_FALSE(LikePatternList(std::vector<std::string>{}).Matches("a.asc"));
}

} // namespace
} // namespace rq
