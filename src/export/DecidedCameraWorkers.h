// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/PassReport.h"
#include "export/DecidedCameras.h"
#include "export/OrderedFileWorkers.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rq {

// A run of whole lines of one camera file as the walk decided it on a worker thread: its own
// copy of the lines (which the cameras' views point into), the cameras, what the lines added
// to the counters and the report, and the cameras formatted when the walk was asked to.
struct DecidedCameraBatch
{
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
    std::vector<DecidedCamera> cameras;
    std::string formatted;
    ExportCounters counts;
    PassReport report;
    std::uint64_t bytes = 0; // of the camera file
};

// The camera files of a walk decided on worker threads, a file per worker at a time, while
// the caller takes the batches in work-list order: file 0's as they come, then file 1's, and
// so on. The ordered workers (OrderedFileWorkers) with batches of cameras as their items: a
// file holds at most kBatchesPerFile batches before its worker waits, so the memory held stays
// within window x kBatchesPerFile batches whatever the files' sizes.
class DecidedCameraWorkers
{
public:
    class Output;

    // What a worker found of a file besides its batches.
    struct Outcome
    {
        bool opened = false;
        bool readFailed = false;
        std::exception_ptr error; // an exception the work on the file ended in
    };

    // Decides the file into out's batches on worker thread `worker` (0 to the number started
    // - 1, one file at a time per worker, so per-worker state needs no lock).
    using DecideFile =
        std::function<void(std::size_t worker, std::size_t file, Output& out, Outcome& outcome)>;

    DecidedCameraWorkers(std::size_t files, DecideFile decideFile)
        : m_workers(files, std::move(decideFile))
    {
    }

    // Starts up to `workers` threads (call once); returns how many run, fewer when the system
    // refuses threads, 0 when it refuses the first.
    std::size_t Start(std::size_t workers) { return m_workers.Start(workers); }

    // Hands the file's batches to use, in order, as they come, and returns the file's outcome
    // once its worker is done; use returning false ends the taking at once (the outcome is
    // then empty). Files are taken 0, 1, 2, ... on one thread.
    Outcome Take(std::size_t file, const std::function<bool(DecidedCameraBatch& batch)>& use)
    {
        return m_workers.Take(
            file, [&use](std::unique_ptr<DecidedCameraBatch>& batch) { return use(*batch); });
    }

    // Ends the work: files under way are given up, the workers joined.
    void Stop() { m_workers.Stop(); }

private:
    using Workers = OrderedFileWorkers<std::unique_ptr<DecidedCameraBatch>, Outcome, Output>;

public:
    static constexpr std::size_t kBatchesPerFile = Workers::kItemsPerFile;

private:
    Workers m_workers;
};

// Where a worker puts a file's batches.
class DecidedCameraWorkers::Output
{
public:
    // An empty batch to fill (recycled from those the caller is done with).
    std::unique_ptr<DecidedCameraBatch> Fetch()
    {
        std::unique_ptr<DecidedCameraBatch> batch;
        {
            std::unique_lock lock = m_lane.Lock();
            if (m_lane.TakeFree(lock, batch))
                return batch;
        }
        return std::make_unique<DecidedCameraBatch>();
    }
    // Queues the batch behind the file's earlier ones, waiting for room; false once the work
    // is being ended (the batch is then dropped).
    bool Queue(std::unique_ptr<DecidedCameraBatch> batch)
    {
        std::unique_lock lock = m_lane.Lock();
        return m_lane.Queue(lock, batch);
    }
    // True once the work is being ended: the file need not be read on.
    bool Stopped() const { return m_lane.Stopped(); }

private:
    friend Workers;
    explicit Output(Workers::Lane& lane) : m_lane(lane) {}

    // A batch is whole once queued: nothing is held between batches.
    void StartFile() {}
    void GiveUp() {}
    void EndFile(std::unique_lock<std::mutex>& /*lock*/) {}

    Workers::Lane& m_lane;
};

} // namespace rq
