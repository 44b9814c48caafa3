// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/ExportPacingTimer.h"

#include "ExportFixture.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

using namespace std::chrono_literals;

// Checks the timer that paces an export, mostly on a clock moved by hand, so that the limits are
// exact. Start sets the delay and the starting point, and Elapsed turns true only once more than
// the delay has passed.
TEST(ExportPacingTimer, ElapsesOnlyAfterMoreThanTheDelay)
{
    test::FakePacingClock clock;
    ExportPacingTimer timer(clock);
    timer.Start(100);
    clock.Advance(100ms);
    EXPECT_FALSE(timer.Elapsed());
    clock.Advance(1ns);
    EXPECT_TRUE(timer.Elapsed());
}

TEST(ExportPacingTimer, AStartWithoutDelayKeepsThePreviousOne)
{
    test::FakePacingClock clock;
    ExportPacingTimer timer(clock);
    timer.Start(0.5); // 200 ms over 400 files
    clock.Advance(1ms);
    ASSERT_TRUE(timer.Elapsed());
    // Starts again at the present moment but keeps 0.5 ms: 400 µs later it has not elapsed, 501 µs
    // later it has.
    timer.Start(0);
    EXPECT_FALSE(timer.Elapsed());
    clock.Advance(400us);
    EXPECT_FALSE(timer.Elapsed());
    clock.Advance(101us);
    EXPECT_TRUE(timer.Elapsed());
}

TEST(ExportPacingTimer, WaitReturnsOnlyOnceElapsedAndLetsEventsRun)
{
    test::FakePacingClock clock;
    ExportPacingTimer timer(clock);
    const auto start = clock.Now();
    timer.Start(200);
    int eventRuns = 0;
    timer.WaitUntilElapsed([&] { ++eventRuns; });
    EXPECT_GT(clock.Now() - start, 200ms);
    EXPECT_GT(eventRuns, 1);
}

TEST(ExportPacingTimer, RealClockWaitsAtLeastTheDelay)
{
    SteadyPacingClock clock;
    ExportPacingTimer timer(clock);
    const auto start = std::chrono::steady_clock::now();
    timer.Start(30);
    // An empty callback is allowed.
    timer.WaitUntilElapsed({});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

} // namespace
} // namespace rq
