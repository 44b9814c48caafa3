// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Windows1252.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks the conversion between Windows-1252 and UTF-8: bytes must survive the way there and back,
// zero and the undefined ones included, known characters must match literal bytes, and what the
// code page cannot hold must become a question mark.
TEST(Windows1252, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(Windows1252, ConvertsEachWay)
{
    struct Case
    {
        const char* name;
        std::string windows;
        std::string utf8;
    };
    // clang-format off
    const Case cases[] = {
        {"Ascii", "A1 north 50", "A1 north 50"},
        {"Latin1", "Stra\xDF" "e \xE9t\xE9", "Stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9"},
        {"Euro", "\x80", "\xE2\x82\xAC"},
        {"Quotes", "\x93" "a" "\x94", "\xE2\x80\x9C" "a" "\xE2\x80\x9D"},
        {"UndefinedByte", "\x81", "\xC2\x81"},
        {"YDiaeresis", "\x9F\xFF", "\xC5\xB8\xC3\xBF"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Windows1252ToUtf8(c.windows), c.utf8);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.windows);
    }
}

TEST(Windows1252, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    // The number of marks matters. A surrogate's three bytes or a cut sequence give one mark,
    // while the overlong pair gives two. In the last row the broken lead byte must not swallow the
    // bracket and the x after it.
    struct Case
    {
        const char* name;
        std::string utf8;
        std::string windows;
    };
    // clang-format off
    const Case cases[] = {
        {"Cyrillic", "\xD0\x96", "?"},
        {"Emoji", "a\xF0\x9F\x98\x80" "b", "a?b"},
        {"LoneContinuation", "a\x80" "b", "a?b"},
        {"CutSequence", "a\xE2\x82", "a?"},
        {"Overlong", "\xC0\xAF", "??"},
        {"Surrogate", "\xED\xA0\x80", "?"},
        {"BrokenThenAscii", "\xE2(x", "?(x"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.windows);
    }
}

} // namespace
} // namespace rq
