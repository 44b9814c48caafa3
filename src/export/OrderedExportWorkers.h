// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "export/OrderedFileWorkers.h"
#include "platform/BufferSizes.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace rq {

// How many worker threads a pass over `files` camera files takes (0: the pass runs in turn on
// the caller's thread), from the processors this process may use.
std::size_t ExportWorkerCount(std::size_t files);

// The camera files of an export pass parsed on worker threads, a file per worker at a time,
// while the caller takes the files' output in work-list order: file 0's chunks as they come,
// then file 1's, and so on, so the target receives the bytes one thread would have written.
// The ordered workers (OrderedFileWorkers) with chunks of bytes as their items: a file that is
// not the caller's holds at most kChunksPerFile full chunks before its worker waits, so the
// memory held stays within window x kChunksPerFile chunks whatever the files' sizes.
class OrderedExportWorkers
{
public:
    static constexpr std::size_t kChunkSize = kFileChunkSize / 4;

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

    OrderedExportWorkers(std::size_t files, ExportFile exportFile)
        : m_workers(files, std::move(exportFile))
    {
    }

    // Starts up to `workers` threads (call once), or borrows them from `lent`; returns how
    // many run, fewer when the system refuses threads, 0 when it refuses the first.
    std::size_t Start(std::size_t workers, WorkerThreads* lent = nullptr)
    {
        return m_workers.Start(workers, lent);
    }

    // Passes the file's output to write, chunk by chunk in order, as it comes, and returns the
    // file's outcome once its worker is done. Files are taken 0, 1, 2, ... on one thread.
    Outcome Take(std::size_t file, const std::function<void(std::string_view bytes)>& write)
    {
        return m_workers.Take(file, [&write](Chunk& chunk) {
            write(std::string_view(chunk.bytes.get(), chunk.size));
            return true;
        });
    }

    // Ends the work: files under way are given up, the workers joined.
    void Stop() { m_workers.Stop(); }

private:
    struct Chunk
    {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };

    // A larger chunk is let go, so that one long line does not keep its memory to the end.
    struct KeepChunk
    {
        bool operator()(Chunk& chunk) const
        {
            chunk.size = 0;
            return chunk.capacity == kChunkSize;
        }
    };

    using Workers = OrderedFileWorkers<Chunk, Outcome, Sink, KeepChunk>;

public:
    static constexpr std::size_t kChunksPerFile = Workers::kItemsPerFile;

private:
    Workers m_workers;
};

// Where a worker's records go: the interface of TextWriter::BeginWrite / EndWrite, so that the
// record building is the one the single-thread pass uses, into chunks of the worker's file.
class OrderedExportWorkers::Sink
{
public:
    char* BeginWrite(std::size_t size)
    {
        return static_cast<std::size_t>(m_limit - m_out) >= size ? m_out : MakeRoom(size);
    }
    void EndWrite(const char* end) { m_out += end - m_out; }

    // True once the work is being ended: the file need not be read on.
    bool Stopped() const { return m_lane.Stopped(); }

private:
    friend Workers;
    explicit Sink(Workers::Lane& lane) : m_lane(lane) {}

    char* MakeRoom(std::size_t size);
    // With the lock held: a chunk of at least `size` bytes, from the free ones if one fits.
    Chunk Fetch(std::unique_lock<std::mutex>& lock, std::size_t size);
    void StartFile();
    // What is written of the chunk is given up (the file's work ended in an exception).
    void GiveUp() { Point(); }
    // With the lock held: queues what is written of the last chunk.
    void EndFile(std::unique_lock<std::mutex>& lock);
    void Point();

    Workers::Lane& m_lane;
    Chunk m_chunk;
    char* m_out = nullptr;
    char* m_limit = nullptr;
};

} // namespace rq
