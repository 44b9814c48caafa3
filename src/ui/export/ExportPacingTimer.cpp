// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/ExportPacingTimer.h"

#include <algorithm>
#include <thread>

namespace rq {

// Paces a progress display: Start stores a start time and a delay, and WaitUntilElapsed alternates
// between letting events run and short sleeps until Elapsed turns true, reading the time through
// the clock it was given.
IPacingClock::TimePoint SteadyPacingClock::Now()
{
    return std::chrono::steady_clock::now();
}

void SteadyPacingClock::Pause(Duration duration)
{
    std::this_thread::sleep_for(duration);
}

void ExportPacingTimer::Start(double delayMilliseconds)
{
    m_start = m_clock.Now();
    if (delayMilliseconds > 0)
        m_delay = std::chrono::duration_cast<IPacingClock::Duration>(
            std::chrono::duration<double, std::milli>(delayMilliseconds));
}

bool ExportPacingTimer::Elapsed() const
{
    return m_start + m_delay < m_clock.Now();
}

void ExportPacingTimer::WaitUntilElapsed(const std::function<void()>& letEventsRun)
{
    // Short pauses keep the window responsive without spinning the processor.
    constexpr IPacingClock::Duration kLongestPause = std::chrono::milliseconds(2);
    while (!Elapsed()) {
        if (letEventsRun)
            letEventsRun();
        // Measured again after the events, which may have used up the rest of the wait. At exactly
        // zero the strict test in Elapsed still fails, hence the extra microsecond.
        const auto remaining = m_start + m_delay - m_clock.Now();
        if (remaining >= IPacingClock::Duration::zero())
            m_clock.Pause(std::min(remaining + std::chrono::microseconds(1), kLongestPause));
    }
}

} // namespace rq
