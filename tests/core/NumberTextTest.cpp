// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rq {
namespace {

// Checks the reading of numbers from text and their writing back. ReadLeadingNumber takes what it
// can from the start and gives 0 when there is nothing, while IsWholeNumberText demands that the
// entire text be a number.
TEST(NumberText, LeadingNumberReading)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // "1e" reads as 1 because an exponent without digits is left out, and "1e999" overflows to
    // HUGE_VAL.
    const Case cases[] = {
        {"030", 30},  {"  50", 50}, {"-50", -50}, {"5.5x", 5.5}, {"mph", 0},
        {"", 0},      {"_50", 0},   {"1e2", 100}, {"1e", 1},     {".5", 0.5},
        {"+7abc", 7}, {"-", 0},     {"e5", 0},    {"7.", 7},     {"1e999", HUGE_VAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadLeadingNumber(c.text), c.value);
    }
}

TEST(NumberText, WholeLengthNumberTest)
{
    for (const char* yes : {"4.89012", "-0.12345", "+1.5", "52.0", "1e5", "1.5E-3", ".5", "7."})
        EXPECT_TRUE(IsWholeNumberText(yes)) << yes;
    // " 4.5" and "1e" are refused here although the leading reading accepts such texts.
    for (const char* no :
         {"", "-", ".", "1.2.3", "\"4.5\"", "4,5", " 4.5", "4.5 ", "1e", "abc", "4.5x", "0x10"})
        EXPECT_FALSE(IsWholeNumberText(no)) << no;
}

TEST(NumberText, ShortestDecimalForm)
{
    EXPECT_EQ(FormatShortestDecimal(30), "30");
    EXPECT_EQ(FormatShortestDecimal(130), "130");
    EXPECT_EQ(FormatShortestDecimal(7.5), "7.5");
    EXPECT_EQ(FormatShortestDecimal(0.1), "0.1");
    EXPECT_EQ(FormatShortestDecimal(1e20), "100000000000000000000");
    // Negative zero loses its sign.
    EXPECT_EQ(FormatShortestDecimal(-0.0), "0");
}

} // namespace
} // namespace rq
