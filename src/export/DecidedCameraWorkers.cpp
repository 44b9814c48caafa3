// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/DecidedCameraWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace rq {

// Decides files on several threads while one caller takes the results strictly in file order.
// Workers claim file numbers through m_next and put batches into a ring of slots; Take drains the
// slot of its file, then raises m_lowest, which lets workers claim files further on. One mutex
// guards the slots, the free list and the positions, and separate condition variables serve the
// caller waiting for a batch, a worker waiting for room and a worker waiting for the window. Start
// creates the slots, so it has to run before Take.
DecidedCameraWorkers::DecidedCameraWorkers(std::size_t files, DecideFile decideFile)
    : m_files(files), m_decideFile(std::move(decideFile))
{
}

DecidedCameraWorkers::~DecidedCameraWorkers()
{
    // After an earlier Stop the thread list is empty, so this second call joins nothing.
    Stop();
}

std::size_t DecidedCameraWorkers::Start(std::size_t workers)
{
    // Twice as many files as workers may be under way: a worker that finishes a file ahead of
    // the caller's goes on to the next one instead of waiting.
    m_window = std::max<std::size_t>(2 * workers, 2);
    m_slots = std::make_unique<Slot[]>(m_window);
    // Enough for full slots, one batch in each worker's hands and one with the caller, so
    // returning a batch need not reallocate under the lock.
    m_free.reserve(m_window * kBatchesPerFile + workers + 1);
    m_threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        try {
            m_threads.emplace_back(&DecidedCameraWorkers::Run, this, w);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give: go on with those there are
        }
    }
    return m_threads.size();
}

void DecidedCameraWorkers::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex although it is atomic: a worker that has just tested its wait
        // condition cannot then miss the wake-up below.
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

DecidedCameraWorkers::Outcome
DecidedCameraWorkers::Take(std::size_t file,
                           const std::function<bool(DecidedCameraBatch& batch)>& use)
{
    Slot& slot = SlotOf(file);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (slot.file == file && slot.count > 0) {
            std::unique_ptr<DecidedCameraBatch> batch = std::move(slot.queue[slot.head]);
            slot.head = (slot.head + 1) % kBatchesPerFile;
            --slot.count;
            if (slot.workerWaiting)
                slot.room.notify_one();
            // The lock is let go while the caller uses the batch, so workers can go on queuing
            // meanwhile.
            lock.unlock();
            const bool goOn = use(*batch);
            lock.lock();
            m_free.push_back(std::move(batch));
            if (!goOn)
                return {};
        } else if (slot.file == file && slot.finished) {
            // Reached only with an empty queue, so batches queued before the file finished are
            // handed out first.
            break;
        } else {
            m_callerWaiting = true;
            m_callerWake.wait(lock);
            m_callerWaiting = false;
        }
    }
    Outcome outcome = std::move(slot.outcome);
    // Moves the window on by one file: with a window of 8, going from 0 to 1 allows file 8 to be
    // claimed.
    m_lowest = file + 1;
    if (m_windowWaiters > 0)
        m_windowWake.notify_all();
    return outcome;
}

void DecidedCameraWorkers::Run(std::size_t worker)
{
    Output out(*this);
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
        out.m_slot = &slot;
        lock.unlock();

        Outcome outcome;
        try {
            m_decideFile(worker, file, out, outcome);
        } catch (...) {
            // Handed to the caller, who meets it at this file as the walk in turn would.
            outcome.error = std::current_exception();
        }
        lock.lock();
        slot.outcome = std::move(outcome);
        slot.finished = true;
        // The caller waits for the lowest file, so the end of a later one wakes nobody.
        if (m_callerWaiting && file == m_lowest)
            m_callerWake.notify_one();
    }
}

std::unique_ptr<DecidedCameraBatch> DecidedCameraWorkers::Output::Fetch()
{
    {
        std::lock_guard lock(m_owner.m_mutex);
        if (!m_owner.m_free.empty()) {
            std::unique_ptr<DecidedCameraBatch> batch = std::move(m_owner.m_free.back());
            m_owner.m_free.pop_back();
            return batch;
        }
    }
    // Allocated after the lock is released, so other threads are not held up by it.
    return std::make_unique<DecidedCameraBatch>();
}

bool DecidedCameraWorkers::Output::Queue(std::unique_ptr<DecidedCameraBatch> batch)
{
    std::unique_lock lock(m_owner.m_mutex);
    Slot& slot = *m_slot;
    while (slot.count == kBatchesPerFile && !m_owner.m_stop.load(std::memory_order_relaxed)) {
        slot.workerWaiting = true;
        slot.room.wait(lock);
        slot.workerWaiting = false;
    }
    if (m_owner.m_stop.load(std::memory_order_relaxed))
        return false;
    slot.queue[(slot.head + slot.count) % kBatchesPerFile] = std::move(batch);
    ++slot.count;
    if (m_owner.m_callerWaiting && slot.file == m_owner.m_lowest)
        m_owner.m_callerWake.notify_one();
    return true;
}

} // namespace rq
