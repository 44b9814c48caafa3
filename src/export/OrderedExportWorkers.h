// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "platform/BufferSizes.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace rq {

// How many worker threads a pass over `files` camera files takes (0: the pass runs in turn on
// the caller's thread), from the processors this process may use.
std::size_t ExportWorkerCount(std::size_t files);

// The camera files of an export pass parsed on worker threads, a file per worker at a time,
// while the caller takes the files' output in work-list order: file 0's chunks as they come,
// then file 1's, and so on, so the target receives the bytes one thread would have written.
// Workers take the files in order and run at most a window of files ahead of the one the
// caller takes; a file that is not the caller's holds at most kChunksPerFile full chunks before
// its worker waits. The caller's file can always go on, so nothing waits in a circle, and the
// memory held stays within window x kChunksPerFile chunks whatever the files' sizes.
class OrderedExportWorkers
{
public:
    static constexpr std::size_t kChunkSize = kFileChunkSize / 4;
    static constexpr std::size_t kChunksPerFile = 4;

    class Sink;

    // What a worker found of a file: whether it was opened, whether reading failed, and the
    // counts of its lines up to the end or the failure (filesProcessed untouched).
    struct Outcome
    {
        bool opened = false;
        bool readFailed = false;
        ExportCounters counts;
        PassReport report;        // the file's skipped lines
        std::exception_ptr error; // an exception the work on the file ended in
    };

    // Exports the file into the sink on worker thread `worker` (0 to the number started - 1,
    // one file at a time per worker, so per-worker state needs no lock).
    using ExportFile =
        std::function<void(std::size_t worker, std::size_t file, Sink& sink, Outcome& outcome)>;

    OrderedExportWorkers(std::size_t files, ExportFile exportFile);
    // Stops and joins the workers.
    ~OrderedExportWorkers();
    OrderedExportWorkers(const OrderedExportWorkers&) = delete;
    OrderedExportWorkers& operator=(const OrderedExportWorkers&) = delete;

    // Starts up to `workers` threads (call once); returns how many run, fewer when the system
    // refuses threads, 0 when it refuses the first.
    std::size_t Start(std::size_t workers);

    // Passes the file's output to write, chunk by chunk in order, as it comes, and returns the
    // file's outcome once its worker is done. Files are taken 0, 1, 2, ... on one thread.
    Outcome Take(std::size_t file, const std::function<void(std::string_view bytes)>& write);

    // Ends the work: files under way are given up, the workers joined.
    void Stop();

private:
    struct Chunk
    {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };

    struct Slot
    {
        std::size_t file = static_cast<std::size_t>(-1);
        Chunk queue[kChunksPerFile];
        std::size_t head = 0;
        std::size_t count = 0;
        bool finished = false;
        Outcome outcome;
        bool workerWaiting = false;
        std::condition_variable room; // the caller took one of this file's chunks
    };

    void Run(std::size_t worker);
    Slot& SlotOf(std::size_t file) { return m_slots[file % m_window]; }
    // With the lock held: queues a full chunk for the sink's file, waiting for room unless
    // it is the caller's file. False after Stop (the chunk is then left with the caller).
    bool Queue(std::unique_lock<std::mutex>& lock, Slot& slot, Chunk& chunk);
    // With the lock held: a chunk of at least `size` bytes, from the free ones if one fits.
    Chunk Fetch(std::unique_lock<std::mutex>& lock, std::size_t size);
    void Recycle(Chunk&& chunk);

    const std::size_t m_files;
    const ExportFile m_exportFile;
    std::size_t m_window = 1;
    std::unique_ptr<Slot[]> m_slots;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::size_t m_next = 0;   // the next file a worker takes up
    std::size_t m_lowest = 0; // the file the caller takes (every file before it is taken)
    std::atomic<bool> m_stop{false};
    std::vector<Chunk> m_free;
    bool m_callerWaiting = false;
    std::size_t m_windowWaiters = 0;
    std::condition_variable m_callerWake; // a chunk or the end of the caller's file
    std::condition_variable m_windowWake; // the caller's file moved on, or Stop
};

// Where a worker's records go: the interface of TextWriter::BeginWrite / EndWrite, so that the
// record building is the one the single-thread pass uses, into chunks of the worker's file.
class OrderedExportWorkers::Sink
{
public:
    explicit Sink(OrderedExportWorkers& owner) : m_owner(owner) {}

    char* BeginWrite(std::size_t size)
    {
        return static_cast<std::size_t>(m_limit - m_out) >= size ? m_out : MakeRoom(size);
    }
    void EndWrite(const char* end) { m_out += end - m_out; }

    // True once the work is being ended: the file need not be read on.
    bool Stopped() const { return m_owner.m_stop.load(std::memory_order_relaxed); }

private:
    friend class OrderedExportWorkers;

    char* MakeRoom(std::size_t size);
    void StartFile(Slot& slot);
    // With the lock held: queues what is written of the last chunk.
    void EndFile(std::unique_lock<std::mutex>& lock);
    void Point();

    OrderedExportWorkers& m_owner;
    Slot* m_slot = nullptr;
    Chunk m_chunk;
    char* m_out = nullptr;
    char* m_limit = nullptr;
};

} // namespace rq
