// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterruptSignals.h"

#include <iosfwd>
#include <string>

namespace rq::cli {

// While it lives, SIGINT (Ctrl-C), SIGTERM and SIGHUP ask the running export or import to stop:
// the pass ends the way a failure does, and main then ends the batch command with the signal's
// status (InterruptSignals::EndIfCaught; 130 for Ctrl-C).
//
// For tests only, in a build with RADARQUILL_TEST_HOOKS (a release has none): with
// RADARQUILL_TEST_PAUSE_AFTER=N in the environment, the N-th test of
// Requested writes "paused" to standard error and waits (up to a minute) for a signal, so
// that a test can signal a pass at a known point. With RADARQUILL_TEST_PAUSE_AT_COMMIT in the
// environment, HoldFromCommit writes "committing" once it holds the signals and waits (up to
// a minute) for a signal, which then arrives after the commit.
class InterruptGuard
{
public:
    InterruptGuard();

    // Polled by the passes.
    bool Requested();
    // The export's last chance before its rename (InterruptSignals::HoldFromCommit).
    bool HoldFromCommit();

private:
    void PauseForTest();

    InterruptSignals m_signals;
    long m_pauseAfter = 0;
    bool m_pauseAtCommit = false;
    long m_tests = 0;
};

// Copies standard input into the file path (for add and import, which read "-" from a file),
// stopping early at a stop signal. False when it could not, or was stopped; nothing is left
// half-written. With a descriptor (the process's standard input) it is read directly, waiting
// beside the stop signals, so that a signal ends a wait for input that does not come.
bool CopyStandardInput(std::istream& in, int descriptor, const std::string& path);

} // namespace rq::cli
