// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalProgress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace rq::cli {
namespace {

using namespace std::chrono_literals;

// Checks the progress line against a clock that the test moves by hand, so the timing is exact
// without waiting, and then the wording of its text.
TEST(TerminalProgress, DrawsAtMostTenTimesASecondInPlaceAndErasesItsLine)
{
    std::chrono::steady_clock::time_point now{};
    std::ostringstream err;
    {
        TerminalProgress progress(err, true, [&] { return now; });
        progress.Show("export: 0 of 9 files");
        now += 99ms;
        progress.Show("not drawn: too soon");
        // Now 100 ms have passed since the last drawing, which is enough; 99 ms were not.
        now += 1ms;
        // Padded with 16 blanks to the 20 characters of the line before, or its tail would stay
        // visible.
        progress.Show("x: 5");
        now += 30ms;
        progress.Show("not drawn either");
        now += 200ms;
        progress.Show("longer than the line before");
    } // erased when it goes
    EXPECT_EQ(err.str(), "\rexport: 0 of 9 files"
                         "\rx: 5                "
                         "\rlonger than the line before"
                         "\r                           \r");

    std::ostringstream off;
    TerminalProgress disabled(off, false, [&] { return now; });
    disabled.Show("anything");
    disabled.Clear();
    EXPECT_EQ(off.str(), "");
}

TEST(TerminalProgress, Texts)
{
    EXPECT_EQ(ProgressText("export", 3, 10, 1234), "export: 3 of 10 files, 1234 cameras");
    // A count of -1 means unknown and drops its part of the text.
    EXPECT_EQ(ProgressText("import", 2, 7, -1), "import: 2 of 7 files");
    EXPECT_EQ(ProgressText("import, writing", 4, -1, 50), "import, writing: 4 files, 50 cameras");
}

} // namespace
} // namespace rq::cli
