// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/PassReport.h"
#include "export/DecidedCameras.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
// so on (the scheme of OrderedExportWorkers, with batches of cameras in place of bytes).
// Workers run at most a window of files ahead of the caller's file, and a file holds at most
// kBatchesPerFile batches before its worker waits, so the memory held stays within
// window x kBatchesPerFile batches whatever the files' sizes; the caller's file can always go
// on, so nothing waits in a circle.
class DecidedCameraWorkers
{
public:
    static constexpr std::size_t kBatchesPerFile = 4;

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

    DecidedCameraWorkers(std::size_t files, DecideFile decideFile);
    // Stops and joins the workers.
    ~DecidedCameraWorkers();
    DecidedCameraWorkers(const DecidedCameraWorkers&) = delete;
    DecidedCameraWorkers& operator=(const DecidedCameraWorkers&) = delete;

    // Starts up to `workers` threads (call once); returns how many run, fewer when the system
    // refuses threads, 0 when it refuses the first.
    std::size_t Start(std::size_t workers);

    // Hands the file's batches to use, in order, as they come, and returns the file's outcome
    // once its worker is done; use returning false ends the taking at once (the outcome is
    // then empty). Files are taken 0, 1, 2, ... on one thread.
    Outcome Take(std::size_t file, const std::function<bool(DecidedCameraBatch& batch)>& use);

    // Ends the work: files under way are given up, the workers joined.
    void Stop();

private:
    struct Slot
    {
        std::size_t file = static_cast<std::size_t>(-1);
        std::unique_ptr<DecidedCameraBatch> queue[kBatchesPerFile];
        std::size_t head = 0;
        std::size_t count = 0;
        bool finished = false;
        Outcome outcome;
        bool workerWaiting = false;
        std::condition_variable room; // the caller took one of this file's batches
    };

    void Run(std::size_t worker);
    Slot& SlotOf(std::size_t file) { return m_slots[file % m_window]; }

    const std::size_t m_files;
    const DecideFile m_decideFile;
    std::size_t m_window = 1;
    std::unique_ptr<Slot[]> m_slots;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::size_t m_next = 0;   // the next file a worker takes up
    std::size_t m_lowest = 0; // the file the caller takes (every file before it is taken)
    std::atomic<bool> m_stop{false};
    std::vector<std::unique_ptr<DecidedCameraBatch>> m_free;
    bool m_callerWaiting = false;
    std::size_t m_windowWaiters = 0;
    std::condition_variable m_callerWake; // a batch or the end of the caller's file
    std::condition_variable m_windowWake; // the caller's file moved on, or Stop
};

// Where a worker puts a file's batches.
class DecidedCameraWorkers::Output
{
public:
    // An empty batch to fill (recycled from those the caller is done with).
    std::unique_ptr<DecidedCameraBatch> Fetch();
    // Queues the batch behind the file's earlier ones, waiting for room; false once the work
    // is being ended (the batch is then dropped).
    bool Queue(std::unique_ptr<DecidedCameraBatch> batch);
    // True once the work is being ended: the file need not be read on.
    bool Stopped() const { return m_owner.m_stop.load(std::memory_order_relaxed); }

private:
    friend class DecidedCameraWorkers;
    explicit Output(DecidedCameraWorkers& owner) : m_owner(owner) {}

    DecidedCameraWorkers& m_owner;
    Slot* m_slot = nullptr;
};

} // namespace rq
