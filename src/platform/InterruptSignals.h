// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace rq {

// Catches SIGINT, SIGTERM and SIGHUP while an object lives, so that an export or import under
// way can end the way a failure does (the target as it was, temporary files removed) before
// the program ends with the signal's status. The handler only notes the
// signal and wakes WakeDescriptor; the passes poll Caught() through their interruption test
// or observer. A signal that was ignored when the object came (nohup, a background job of a
// shell without job control) stays ignored. The previous handlers come back when the last
// object goes.
class InterruptSignals
{
public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The first of the three signals that arrived, or 0. One that arrived after HoldFromCommit
    // is not counted.
    static int Caught();
    // Called at the commit of a run's result, just before the rename that makes it the
    // target: true when no signal has arrived, and from then on every signal is passed over
    // (noted as Late), so that a run whose target was replaced ends as the success it was.
    // False when one came before: the caller leaves its target as it was. The hold lasts until
    // the process ends, past the last object (then the handler stays installed).
    static bool HoldFromCommit();
    // The first signal passed over since HoldFromCommit, or 0.
    static int Late();
    // Readable once a signal has arrived (one byte per signal), for an event loop to watch;
    // -1 when no object lives.
    static int WakeDescriptor();
    // When a signal arrived: flushes standard output and error and ends the process by that
    // signal with its default action, so that the shell sees 128 + its number. Returns
    // otherwise.
    static void EndIfCaught();
};

} // namespace rq
