// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptGuard.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace rq::cli {

InterruptGuard::InterruptGuard()
{
#ifdef RADARQUILL_TEST_HOOKS
    if (const char* pause = std::getenv("RADARQUILL_TEST_PAUSE_AFTER"))
        m_pauseAfter = std::strtol(pause, nullptr, 10);
    m_pauseAtCommit = std::getenv("RADARQUILL_TEST_PAUSE_AT_COMMIT") != nullptr;
#endif
}

bool InterruptGuard::HoldFromCommit()
{
    if (!InterruptSignals::HoldFromCommit())
        return false;
    if (m_pauseAtCommit) {
        constexpr char kCommitting[] = "radarquill-cli: committing\n";
        [[maybe_unused]] const ssize_t ignored = ::write(2, kCommitting, sizeof kCommitting - 1);
        const timespec step{0, 1000000};
        for (int i = 0; i < 60000 && InterruptSignals::Late() == 0; ++i)
            ::nanosleep(&step, nullptr);
    }
    return true;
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
