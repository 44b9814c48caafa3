// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/Job.h"
#include "platform/Failure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

class HeldLeaveOut;
class TypeNameMatcher;
class WorkerThreads;

// Camera files and a target held in memory, in place of the files the work list and the
// target name: for a caller that runs a great many small passes (the fuzz target), to which
// opening, syncing and renaming files would cost more than the pass. The bytes are read in
// the blocks the files would be read in and the target gets the bytes the file would get.
struct ExportFilesInMemory
{
    // The bytes of each camera file, by its place in the work list; a file past the last one
    // cannot be read.
    std::vector<std::string_view> cameraFiles;
    // The target's bytes: before the pass, what an append goes after (and an existing file,
    // however short); after a pass that succeeded, the new file. A pass that fails leaves
    // them as they were.
    std::string target;
};

// Everything the pass found: the counters and the report of skipped lines, and why it ended
// early, when it did.
struct ExportPassResult
{
    // Said of the file concerned: NotOpened (the target; the system's words, "No space left on
    // device", "it is a FIFO", when it said), NotRead (a camera file), NotWritten (the target;
    // the words when the system said), Busy (another export was writing the same target, so
    // this one wrote nothing), Stopped (the stop token or the caller's interruption test said
    // stop, a signal say; the target was left as it was). None when the pass succeeded.
    std::optional<Failure> failure;
    // What an interrupted earlier export had left at the target and how it was mended, found
    // when the target was opened; empty when there was nothing.
    std::string leftover;
    // Counts per type, from 0; after a failure what was reached.
    ExportCounters counters;
    // The lines skipped, with their reasons.
    PassReport report;

    bool Succeeded() const { return !failure.has_value(); }
    // Whether it failed with this kind.
    bool Failed(FailureKind kind) const { return failure && failure->kind == kind; }
};

// A camera line the export leaves out although it would write it (a duplicate of another
// camera): its file by its place in the work list, its line number (1 for the first), and the
// reason noted in the report of lines passed over, where it is totalled under
// kLeftOutReasonKind. A line that the export would not write after all is exported as usual.
struct ExportLeftOutLine
{
    std::size_t file = 0;
    std::uint64_t line = 0;
    std::string reason;
};
inline constexpr const char* kLeftOutReasonKind = "duplicate";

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
    // Asked between blocks of lines and between files, as the stop token is; true ends the
    // pass as a failure. For a stop that cannot request a token: a signal's flag.
    std::function<bool()> interrupted;
    // Asked once, when the complete file is written and synced, just before it takes the
    // target's place: false ends the pass as interrupted, the target as it was. The batch
    // command holds back its stop signals from here on, so that one arriving after the
    // commit cannot make the run look as if it failed.
    std::function<bool()> lastChance;
    // Lines to leave out, ordered by file and line, counted in camerasLeftOut; without any
    // the pass is the plain export. Shared, so that a request copied to a worker thread
    // carries them along.
    std::shared_ptr<const std::vector<ExportLeftOutLine>> leaveOut;
    // Cameras to leave out decided once every file is read (export/HeldExport.h): the pass
    // then reads each file once, holds its records and hands its cameras on, and writes those
    // the decision keeps, with the same bytes, counters and report as a pass given those lines
    // in leaveOut (which it does not also take). Memory grows with the records held.
    std::shared_ptr<HeldLeaveOut> heldLeaveOut;
    // The type search patterns of the request's settings, already prepared; without, the pass
    // prepares them. For a caller that runs many passes over the same settings (the fuzz
    // target); a matcher of other settings gives other types.
    std::shared_ptr<const TypeNameMatcher> matcher;
    // The files in memory; without, the files on disk. Seen by the fuzz target and the test
    // that holds the two to the same bytes only.
    std::shared_ptr<ExportFilesInMemory> inMemory;
    // Threads kept for many passes, lent to this one for its workers (at most as many as it
    // has); without, the pass starts its own. One pass at a time may borrow them.
    std::shared_ptr<WorkerThreads> threads;
};

// Everything a pass reads, copied from the window state or built by the batch command.
struct ExportRequest
{
    std::shared_ptr<const cSettingsClass> settings = std::make_shared<cSettingsClass>();
    std::vector<ExportWorkItem> workList;
    std::string target;
    ExportMode mode = ExportMode::ReplaceFile;
    ExportPassOptions options;
};

// A request for the state's settings, work list and export mode, to this target.
ExportRequest MakeExportRequest(const AppState& state, std::string target,
                                ExportPassOptions options = {});

// Exports every camera of request.workList into request.target: a new file (header first) in
// the Replace and Save As modes, records after the last byte in Append mode. A job: progress
// gets {i, n, cameras exported so far} before the i-th of n files, on the caller's thread; a
// stop asked through the token (seen between blocks of lines and between files) ends the pass
// as Interrupted.
// A failure ends the pass at once and leaves the target as it was: a new or replaced file is
// only put in place once complete, and so is an appended one (a copy of the target with the
// records after its last byte, renamed over it).
ExportPassResult RunExportPass(const ExportRequest& request, std::stop_token stop = {},
                               const JobProgressCallback& progress = {});

} // namespace rq
