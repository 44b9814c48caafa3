// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/PassReport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

class SpeedCameraTextWriter;

// A camera the export pass would write, as a held pass hands it on: its line (1 for the first),
// its type after the decision and the fields of its record as written. The views point into
// the pass's read buffer and stay valid only during the call that gets them.
struct HeldCamera
{
    std::uint64_t line = 0;
    int type = 0;
    std::string_view x, y, dirType, direction;
};

// A camera to leave out: its file by its place in the work list, its record by its place among
// the records of that file the pass would write (0 for the first), its line and type, and the
// reason noted in the report (totalled under kLeftOutReasonKind).
struct LeftOutRecord
{
    std::size_t file = 0;
    std::uint64_t record = 0;
    std::uint64_t line = 0;
    int type = 0;
    std::string reason;
};

// What decides, once every file is read, which cameras an export leaves out (the duplicates of
// others), so that the pass reads each file once: it holds the records, hands every camera to
// Take and writes what Decide leaves.
class HeldLeaveOut
{
public:
    virtual ~HeldLeaveOut() = default;
    // The cameras of the file-th file of the work list, in line order, a batch at a time, on
    // whichever thread reads the file (several files at once on several threads, but a file
    // only on one). The last call for a file may come after the first of a later file.
    virtual void Take(std::size_t file, std::span<const HeldCamera> cameras) = 0;
    // After the last Take of the file-th file, on the pass's thread, the files in work-list
    // order: what was taken of it may be put in its place among the others.
    virtual void EndFile(std::size_t file) = 0;
    // After the last file, on the pass's thread: the cameras to leave out, ordered by file and
    // record; nothing when stop asked for it (the token, or stopped() between steps).
    virtual std::optional<std::vector<LeftOutRecord>>
    Decide(std::stop_token stop, const std::function<bool()>& stopped) = 0;
};

// The records of an export held until the cameras to leave out are known, with every file's
// counts and report. Takes records through the writer's BeginWrite / EndWrite (the pass on one
// thread) or as bytes (the workers' output), one file after another in work-list order.
class HeldExport
{
public:
    char* BeginWrite(std::size_t size);
    void EndWrite(const char* end)
    {
        m_blocks.back().used = static_cast<std::size_t>(end - m_blocks.back().bytes.get());
    }
    bool Failed() const { return false; }
    void Append(std::string_view bytes);
    // Ends the records of the next file, with its counts (filesProcessed untouched) and report.
    void EndFile(const ExportCounters& counts, PassReport report);
    // The entries the reports of the files ended so far keep in all: once there are as many as
    // a report keeps, a later file's report need keep none.
    std::size_t ReportEntries() const { return m_reportEntries; }

    // Into writer, counters and report: every file's records but those of leaveOut (ordered by
    // file and record), its counts with them counted as left out, and its report with them
    // noted in line order, their texts read again from the files of workList as far as the
    // report keeps texts; exactly as the pass that left them out while reading would give.
    enum class Outcome {
        Written,
        Stopped,           // stop() said so between files
        CameraFileNotRead, // `path`: a file read again for its texts could not be
        NotExact,          // the reports cannot be put in line order: nothing written, pass again
    };
    Outcome WriteOut(const std::vector<ExportWorkItem>& workList,
                     std::span<const LeftOutRecord> leaveOut, SpeedCameraTextWriter& writer,
                     ExportCounters& counters, PassReport& report,
                     const std::function<bool()>& stop, std::string& path);

private:
    struct Block
    {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    struct File
    {
        // Where its records end: the block and the bytes used in it.
        std::size_t endBlock = 0;
        std::size_t endUsed = 0;
        ExportCounters counts;
        PassReport report;
    };
    Block& Room(std::size_t size);

    std::vector<Block> m_blocks;
    std::vector<File> m_files;
    std::size_t m_reportEntries = 0;
};

} // namespace rq
