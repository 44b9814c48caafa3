// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/OrderedExportWorkers.h"

#include <algorithm>
#include <thread>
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

OrderedExportWorkers::Chunk OrderedExportWorkers::Sink::Fetch(std::unique_lock<std::mutex>& lock,
                                                              std::size_t size)
{
    Chunk chunk;
    if (size <= kChunkSize && m_lane.TakeFree(lock, chunk))
        return chunk;
    // Larger only for a record longer than a chunk (a very long line's fields).
    chunk.capacity = std::max(kChunkSize, size);
    chunk.bytes = std::make_unique_for_overwrite<char[]>(chunk.capacity);
    return chunk;
}

void OrderedExportWorkers::Sink::StartFile()
{
    m_out = m_chunk.bytes.get();
}

void OrderedExportWorkers::Sink::Point()
{
    m_out = m_chunk.bytes.get();
    m_limit = m_out + m_chunk.capacity;
}

char* OrderedExportWorkers::Sink::MakeRoom(std::size_t size)
{
    std::unique_lock lock = m_lane.Lock();
    if (m_chunk.bytes) {
        m_chunk.size = static_cast<std::size_t>(m_out - m_chunk.bytes.get());
        // After Stop the chunk stays here and is written over: the output is given up.
        if (m_chunk.size > 0)
            m_lane.Queue(lock, m_chunk);
        if (m_chunk.bytes && m_chunk.capacity < size)
            m_lane.Recycle(lock, std::move(m_chunk));
    }
    if (!m_chunk.bytes || m_chunk.capacity < size)
        m_chunk = Fetch(lock, size);
    m_chunk.size = 0;
    Point();
    return m_out;
}

void OrderedExportWorkers::Sink::EndFile(std::unique_lock<std::mutex>& lock)
{
    if (m_chunk.bytes) {
        m_chunk.size = static_cast<std::size_t>(m_out - m_chunk.bytes.get());
        if (m_chunk.size > 0)
            m_lane.Queue(lock, m_chunk);
        m_chunk.size = 0;
    }
    Point();
}

} // namespace rq
