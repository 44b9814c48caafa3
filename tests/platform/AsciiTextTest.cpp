// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace rq {
namespace {

// Pins down text helpers that work byte by byte: case folding, searching, trimming, ordering and
// word capitalising. Each test passes literals to the helpers and shares no state with the others,
// so the expected values are the whole contract.
TEST(AsciiText, OnlyAsciiLettersHaveACase)
{
    EXPECT_TRUE(EqualsIgnoringCase("Fixed_Camera.ASC", "fixed_camera.asc"));
    EXPECT_FALSE(
        EqualsIgnoringCase("\xc9", "\xe9")); // single-byte accented letters compare as bytes
    EXPECT_TRUE(EndsWithIgnoringCase("b7.ASC", ".asc"));
    EXPECT_TRUE(ContainsIgnoringCase("\"Red Light 12\"", "red light"));
    EXPECT_TRUE(ContainsIgnoringCase("abc", ""));
    EXPECT_FALSE(ContainsIgnoringCase("ab", "abc"));
}

TEST(AsciiText, TrimRemovesBlanksButNotTabs)
{
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimBlanks("   "), "");
    // A blank field still points into its line (callers copy from it).
    const std::string_view blanks = "a,   ,b";
    const std::string_view trimmed = TrimBlanks(blanks.substr(2, 3));
    EXPECT_TRUE(trimmed.empty());
    // The blanks sit at offsets 2 to 4, so trimming runs to the end of the field and leaves an
    // empty view at offset 5.
    EXPECT_EQ(trimmed.data(), blanks.data() + 5);
}

TEST(AsciiText, SortOrderFoldsCaseAndBreaksTiesByBytes)
{
    std::vector<std::string> names = {"b7", "A12", "a12", "_x", "B07", "a"};
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return CompareIgnoringCase(a, b) < 0; });
    // "_x" comes first because letters fold to lower case: '_' sorts before 'a' but after 'Z'.
    // "A12" and "a12" tie when folded, so their bytes decide.
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "a", "A12", "a12", "B07", "b7"}));
}

TEST(AsciiText, ProperCaseSeparatesWordsAtWhiteSpaceOnly)
{
    EXPECT_EQ(ProperCase("sAVE fILE-as\tnew"), "Save File-as\tNew");
    EXPECT_EQ(ProperCase("german"), "German");
}

} // namespace
} // namespace rq
