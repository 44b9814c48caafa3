// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rq {

using ExportProgress = std::function<void(std::int16_t current, std::int16_t total)>;

// Why a pass ended early; `path` names the file concerned. TargetBusy: another export was
// writing the same target, so this one wrote nothing. Interrupted: the caller's interruption
// test said stop (a signal, say); the target was left as it was.
struct ExportPassResult
{
    enum class Failure {
        None,
        TargetNotOpened,
        CameraFileNotRead,
        TargetNotWritten,
        TargetBusy,
        Interrupted
    };
    Failure failure = Failure::None;
    std::string path;
    // What an interrupted earlier export had left at the target and how it was mended, found
    // when the target was opened; empty when there was nothing.
    std::string leftover;
    // Why the target could not be opened or written ("No space left on device", "it is a
    // FIFO"), when the system said; empty otherwise.
    std::string reason = {};

    bool Succeeded() const { return failure == Failure::None; }
};

// How many worker threads parse the camera files (the caller's thread writes the target), and
// when to stop early.
struct ExportPassOptions
{
    // Automatic: one fewer than the processors the program may use, at most 4 and at most one
    // per file; none for a single file or fewer than three processors. A number: that many, at
    // most one per file; 0 is the pass on the caller's thread alone.
    static constexpr int kAutomatic = -1;
    int workers = kAutomatic;
    // The layout of a new or replaced file; without one, the settings' ExportLayout. Appending
    // keeps the target's own layout.
    std::optional<ExportLayout> layout;
    // Asked between blocks of lines and between files; true ends the pass as a failure.
    std::function<bool()> interrupted;
    // Asked once, when the complete file is written and synced, just before it takes the
    // target's place: false ends the pass as interrupted, the target as it was. The batch
    // command holds back its stop signals from here on, so that one arriving after the
    // commit cannot make the run look as if it failed.
    std::function<bool()> lastChance;
};

// Exports every camera of state.exportWorkList into target: a new file (header first) in the
// Replace and Save As modes, records after the last byte in Append mode (state.exportMode).
// The lines skipped go into state.exportReport with their reasons.
// Counts per type into state.exportCounters, which start from 0. progress(i, n) is called
// before the i-th of n files; both are scaled down to fit 16 bits for very long lists.
// A failure ends the pass at once and leaves the target as it was: a new or replaced file is
// only put in place once complete, and so is an appended one (a copy of the target with the
// records after its last byte, renamed over it). The counters
// then hold what was reached.
ExportPassResult RunExportPassDetailed(AppState& state, const std::string& target,
                                       const ExportProgress& progress,
                                       const ExportPassOptions& options = {});

// RunExportPassDetailed, true when every file was read and the target written and closed.
bool RunExportPass(AppState& state, const std::string& target,
                   const std::function<void(std::int16_t current, std::int16_t total)>& progress,
                   const ExportPassOptions& options = {});

} // namespace rq
