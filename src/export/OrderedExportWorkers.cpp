// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/OrderedExportWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace rq {

namespace {

std::size_t UsableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

std::size_t ExportWorkerCount(std::size_t files)
{
    // The caller's thread writes and the target's writer thread writes out; more than four
    // parsing threads mostly wait on them. One worker would only take the parsing off the
    // caller's thread, without the reader's thread ahead of it: the pass in turn is faster.
    constexpr std::size_t kMostWorkers = 4;
    const std::size_t processors = UsableProcessors();
    if (files <= 1 || processors <= 2)
        return 0;
    return std::min({processors - 1, kMostWorkers, files});
}

OrderedExportWorkers::OrderedExportWorkers(std::size_t files, ExportFile exportFile)
    : m_files(files), m_exportFile(std::move(exportFile))
{
}

OrderedExportWorkers::~OrderedExportWorkers()
{
    Stop();
}

std::size_t OrderedExportWorkers::Start(std::size_t workers)
{
    // Twice as many files as workers may be under way: a worker that finishes a file ahead of
    // the caller's goes on to the next one instead of waiting.
    m_window = std::max<std::size_t>(2 * workers, 2);
    m_slots = std::make_unique<Slot[]>(m_window);
    m_free.reserve(m_window * kChunksPerFile + workers + 1);
    m_threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        try {
            m_threads.emplace_back(&OrderedExportWorkers::Run, this, w);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give: go on with those there are
        }
    }
    return m_threads.size();
}

void OrderedExportWorkers::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true, std::memory_order_relaxed);
    }
    m_windowWake.notify_all();
    if (m_slots) {
        for (std::size_t s = 0; s < m_window; ++s)
            m_slots[s].room.notify_all();
    }
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

OrderedExportWorkers::Outcome
OrderedExportWorkers::Take(std::size_t file,
                           const std::function<void(std::string_view bytes)>& write)
{
    Slot& slot = SlotOf(file);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (slot.file == file && slot.count > 0) {
            Chunk chunk = std::move(slot.queue[slot.head]);
            slot.head = (slot.head + 1) % kChunksPerFile;
            --slot.count;
            if (slot.workerWaiting)
                slot.room.notify_one();
            lock.unlock();
            write(std::string_view(chunk.bytes.get(), chunk.size));
            lock.lock();
            Recycle(std::move(chunk));
        } else if (slot.file == file && slot.finished) {
            break;
        } else {
            m_callerWaiting = true;
            m_callerWake.wait(lock);
            m_callerWaiting = false;
        }
    }
    Outcome outcome = std::move(slot.outcome);
    m_lowest = file + 1;
    if (m_windowWaiters > 0)
        m_windowWake.notify_all();
    return outcome;
}

void OrderedExportWorkers::Run(std::size_t worker)
{
    Sink sink(*this);
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stop.load(std::memory_order_relaxed) && m_next < m_files &&
               m_next >= m_lowest + m_window) {
            ++m_windowWaiters;
            m_windowWake.wait(lock);
            --m_windowWaiters;
        }
        if (m_stop.load(std::memory_order_relaxed) || m_next >= m_files)
            return;
        const std::size_t file = m_next++;
        // The slot's last file lies a window back, so the caller is done with it.
        Slot& slot = SlotOf(file);
        slot.file = file;
        slot.head = 0;
        slot.count = 0;
        slot.finished = false;
        slot.outcome = Outcome{};
        lock.unlock();

        Outcome outcome;
        sink.StartFile(slot);
        try {
            m_exportFile(worker, file, sink, outcome);
        } catch (...) {
            // Handed to the caller, who meets it at this file as the single-thread pass would.
            outcome.error = std::current_exception();
            sink.Point();
        }
        lock.lock();
        sink.EndFile(lock);
        slot.outcome = std::move(outcome);
        slot.finished = true;
        if (m_callerWaiting && file == m_lowest)
            m_callerWake.notify_one();
    }
}

bool OrderedExportWorkers::Queue(std::unique_lock<std::mutex>& lock, Slot& slot, Chunk& chunk)
{
    while (slot.count == kChunksPerFile && !m_stop.load(std::memory_order_relaxed)) {
        slot.workerWaiting = true;
        slot.room.wait(lock);
        slot.workerWaiting = false;
    }
    if (m_stop.load(std::memory_order_relaxed))
        return false;
    slot.queue[(slot.head + slot.count) % kChunksPerFile] = std::move(chunk);
    chunk = Chunk{};
    ++slot.count;
    if (m_callerWaiting && slot.file == m_lowest)
        m_callerWake.notify_one();
    return true;
}

OrderedExportWorkers::Chunk OrderedExportWorkers::Fetch(std::unique_lock<std::mutex>&,
                                                        std::size_t size)
{
    if (size <= kChunkSize && !m_free.empty()) {
        Chunk chunk = std::move(m_free.back());
        m_free.pop_back();
        return chunk;
    }
    // Larger only for a record longer than a chunk (a very long line's fields).
    Chunk chunk;
    chunk.capacity = std::max(kChunkSize, size);
    chunk.bytes = std::make_unique_for_overwrite<char[]>(chunk.capacity);
    return chunk;
}

void OrderedExportWorkers::Recycle(Chunk&& chunk)
{
    // A larger chunk is let go, so that one long line does not keep its memory to the end.
    if (chunk.capacity == kChunkSize) {
        chunk.size = 0;
        m_free.push_back(std::move(chunk));
    }
}

void OrderedExportWorkers::Sink::StartFile(Slot& slot)
{
    m_slot = &slot;
    m_out = m_chunk.bytes.get();
}

void OrderedExportWorkers::Sink::Point()
{
    m_out = m_chunk.bytes.get();
    m_limit = m_out + m_chunk.capacity;
}

char* OrderedExportWorkers::Sink::MakeRoom(std::size_t size)
{
    std::unique_lock lock(m_owner.m_mutex);
    if (m_chunk.bytes) {
        m_chunk.size = static_cast<std::size_t>(m_out - m_chunk.bytes.get());
        // After Stop the chunk stays here and is written over: the output is given up.
        if (m_chunk.size > 0)
            m_owner.Queue(lock, *m_slot, m_chunk);
        if (m_chunk.bytes && m_chunk.capacity < size)
            m_owner.Recycle(std::move(m_chunk));
    }
    if (!m_chunk.bytes || m_chunk.capacity < size)
        m_chunk = m_owner.Fetch(lock, size);
    m_chunk.size = 0;
    Point();
    return m_out;
}

void OrderedExportWorkers::Sink::EndFile(std::unique_lock<std::mutex>& lock)
{
    if (m_chunk.bytes) {
        m_chunk.size = static_cast<std::size_t>(m_out - m_chunk.bytes.get());
        if (m_chunk.size > 0)
            m_owner.Queue(lock, *m_slot, m_chunk);
        m_chunk.size = 0;
    }
    m_slot = nullptr;
    Point();
}

} // namespace rq
