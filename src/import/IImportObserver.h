// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace rq {

// The modes of the import window's status refresh.
enum class ImportStatusMode : int { Refresh = 1, Ready = 2, Finished = 3, Incomplete = 4 };

// What an import run needs from whoever shows it: the import window (whose observer runs on
// the import's worker thread and hands everything on to the window thread), or the batch
// command. The conversions call it only at these points, so a cancel is seen there and nowhere
// else:
// - OV2 conversion: CancelRequested before each source file and after each 64 KB of a file's
//   output, UpdateImportStatus(Refresh) after each converted file;
// - text conversion: CancelRequested before each source file and before each line;
//   ShowCameraCount every 97 cameras and at the end of each source file; CancelRequested before
//   each type and each record while collecting speeds, before each output file,
//   UpdateImportStatus(Refresh) after it;
// - the run: TargetEmptied once the target folder has been emptied, UpdateImportStatus(Ready)
//   after that and between reading and collecting speeds, Finished or Incomplete at the end.
// Per-line and per-record calls come by the million on large sources: keep them cheap (an
// atomic flag, a stop token).
class IImportObserver
{
public:
    virtual ~IImportObserver() = default;

    // True once the user asked the run to stop.
    virtual bool CancelRequested() = 0;
    // Recounts and redraws the folder counts and the status picture.
    virtual void UpdateImportStatus(ImportStatusMode mode) = 0;
    // The running number of cameras read by the text conversion.
    virtual void ShowCameraCount(std::int32_t camerasRead) = 0;
    // The target folder has just been emptied: lists naming its old files must be cleared.
    virtual void TargetEmptied() = 0;
    // A source file has been taken to its end (converted, read, or given up), for whoever
    // counts files done.
    virtual void SourceFileDone() {}
};

// Observes nothing and never cancels.
class NullImportObserver : public IImportObserver
{
public:
    bool CancelRequested() override { return false; }
    void UpdateImportStatus(ImportStatusMode) override {}
    void ShowCameraCount(std::int32_t) override {}
    void TargetEmptied() override {}
};

} // namespace rq
