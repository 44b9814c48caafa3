// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

namespace rq {

// The clock the export window paces its progress bar with: monotonic, so a pass across
// midnight or a change of the system time cannot stop or stretch a wait.
class IPacingClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~IPacingClock() = default;
    virtual TimePoint Now() = 0;
    // Lets a little time pass while a wait goes on; the real clock sleeps.
    virtual void Pause(Duration duration) = 0;
};

class SteadyPacingClock : public IPacingClock
{
public:
    TimePoint Now() override;
    void Pause(Duration duration) override;
};

// Start(delay) remembers now and, for a delay above 0 ms, the delay (0 keeps the previous
// one); the timer has elapsed once more than the delay has passed since the start.
class ExportPacingTimer
{
public:
    explicit ExportPacingTimer(IPacingClock& clock) : m_clock(clock) {}

    void Start(double delayMilliseconds);
    bool Elapsed() const;
    // Returns once elapsed, letting events run between the tests.
    void WaitUntilElapsed(const std::function<void()>& letEventsRun);

private:
    IPacingClock& m_clock;
    IPacingClock::TimePoint m_start{};
    IPacingClock::Duration m_delay{};
};

} // namespace rq
