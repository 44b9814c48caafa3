// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptGuard.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace rq::cli {

InterruptGuard::InterruptGuard()
{
    if (const char* pause = std::getenv("RADARQUILL_TEST_PAUSE_AFTER"))
        m_pauseAfter = std::strtol(pause, nullptr, 10);
}

bool InterruptGuard::Requested()
{
    if (m_pauseAfter > 0 && ++m_tests == m_pauseAfter)
        PauseForTest();
    return InterruptSignals::Caught() != 0;
}

void InterruptGuard::PauseForTest()
{
    constexpr char kPaused[] = "radarquill-cli: paused\n";
    [[maybe_unused]] const ssize_t ignored = ::write(2, kPaused, sizeof kPaused - 1);
    const timespec step{0, 1000000};
    for (int i = 0; i < 60000 && InterruptSignals::Caught() == 0; ++i)
        ::nanosleep(&step, nullptr);
}

} // namespace rq::cli
