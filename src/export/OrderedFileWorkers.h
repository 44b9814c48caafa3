// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace rq {

// Keeps every item the caller is done with for reuse.
struct KeepEveryItem
{
    template <class Item> bool operator()(Item& /*item*/) const { return true; }
};

// Files worked on by worker threads, a file per worker at a time, while the caller takes each
// file's items in work-list order: file 0's as they come, then file 1's, and so on, so the
// caller meets them as one thread working the files in turn would have made them. Workers take
// the files in order and run at most a window of files ahead of the one the caller takes; a
// file that is not the caller's holds at most kItemsPerFile items before its worker waits. The
// caller's file can always go on, so nothing waits in a circle, and the memory held stays
// within window x kItemsPerFile items whatever the files' sizes.
//
// Item is what a file's work is handed over in (movable; a moved-from or default one holds
// nothing). Outcome is what the work found of the file besides its items; it gets `error`, a
// std::exception_ptr the work on the file ended in. Producer is a worker's hold on its files,
// made once per worker from the worker's Lane and handed to the work; the worker tells it
// StartFile() before a file, GiveUp() when the work threw, and EndFile(lock) with the lock held
// once the work on the file is done. Keep says whether an item the caller is done with is worth
// reusing (and readies it for that).
template <class Item, class Outcome, class Producer, class Keep = KeepEveryItem>
class OrderedFileWorkers
{
    struct Slot;

public:
    static constexpr std::size_t kItemsPerFile = 4;

    // A worker's access to the file it works on and to the items free for reuse. The calls
    // that take a lock want the one Lock() gives.
    class Lane
    {
    public:
        std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_owner.m_mutex); }

        // Queues the item behind the file's earlier ones, waiting for room unless the file is
        // the caller's; the item is then left empty. False once the work is being ended (the
        // item is then left with the worker).
        bool Queue(std::unique_lock<std::mutex>& lock, Item& item)
        {
            return m_owner.Queue(lock, *m_slot, item);
        }
        // Moves a free item into `item`; false when there is none.
        bool TakeFree(std::unique_lock<std::mutex>& /*lock*/, Item& item)
        {
            if (m_owner.m_free.empty())
                return false;
            item = std::move(m_owner.m_free.back());
            m_owner.m_free.pop_back();
            return true;
        }
        void Recycle(std::unique_lock<std::mutex>& /*lock*/, Item&& item)
        {
            m_owner.Recycle(std::move(item));
        }
        // True once the work is being ended: the file need not be read on.
        bool Stopped() const { return m_owner.m_stop.load(std::memory_order_relaxed); }

    private:
        friend class OrderedFileWorkers;
        explicit Lane(OrderedFileWorkers& owner) : m_owner(owner) {}

        OrderedFileWorkers& m_owner;
        Slot* m_slot = nullptr;
    };

    // Works the file on worker thread `worker` (0 to the number started - 1, one file at a time
    // per worker, so per-worker state needs no lock).
    using WorkFile = std::function<void(std::size_t worker, std::size_t file, Producer& producer,
                                        Outcome& outcome)>;

    OrderedFileWorkers(std::size_t files, WorkFile work) : m_files(files), m_work(std::move(work))
    {
    }
    // Stops and joins the workers.
    ~OrderedFileWorkers() { Stop(); }
    OrderedFileWorkers(const OrderedFileWorkers&) = delete;
    OrderedFileWorkers& operator=(const OrderedFileWorkers&) = delete;

    // Starts up to `workers` threads (call once); returns how many run, fewer when the system
    // refuses threads, 0 when it refuses the first. With `lent`, its threads do the work (at
    // most as many as it has) and go back to it when the work ends.
    std::size_t Start(std::size_t workers, WorkerThreads* lent = nullptr)
    {
        if (lent)
            workers = std::min(workers, lent->Size());
        // Twice as many files as workers may be under way: a worker that finishes a file ahead
        // of the caller's goes on to the next one instead of waiting.
        m_window = std::max<std::size_t>(2 * workers, 2);
        m_slots = std::make_unique<Slot[]>(m_window);
        m_free.reserve(m_window * kItemsPerFile + workers + 1);
        if (lent) {
            if (workers > 0)
                lent->Run(workers, [this](std::size_t w) { Run(w); });
            m_lent = workers > 0 ? lent : nullptr;
            return workers;
        }
        m_threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            try {
                m_threads.emplace_back(&OrderedFileWorkers::Run, this, w);
            } catch (const std::system_error&) {
                break; // the system has no more threads to give: go on with those there are
            }
        }
        return m_threads.size();
    }

    // Hands the file's items to use (bool use(Item&)), in order, as they come, and returns the
    // file's outcome once its worker is done; use returning false ends the taking at once (the
    // outcome is then empty). Files are taken 0, 1, 2, ... on one thread.
    template <class Use> Outcome Take(std::size_t file, Use&& use)
    {
        Slot& slot = SlotOf(file);
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (slot.file == file && slot.count > 0) {
                Item item = std::move(slot.queue[slot.head]);
                slot.head = (slot.head + 1) % kItemsPerFile;
                --slot.count;
                if (slot.workerWaiting)
                    slot.room.notify_one();
                lock.unlock();
                const bool goOn = use(item);
                lock.lock();
                Recycle(std::move(item));
                if (!goOn)
                    return Outcome{};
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

    // Ends the work: files under way are given up, the workers joined.
    void Stop()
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
        if (m_lent)
            m_lent->Wait();
        m_lent = nullptr;
    }

private:
    struct Slot
    {
        std::size_t file = static_cast<std::size_t>(-1);
        Item queue[kItemsPerFile];
        std::size_t head = 0;
        std::size_t count = 0;
        bool finished = false;
        Outcome outcome;
        bool workerWaiting = false;
        std::condition_variable room; // the caller took one of this file's items
    };

    Slot& SlotOf(std::size_t file) { return m_slots[file % m_window]; }

    void Run(std::size_t worker)
    {
        Lane lane(*this);
        Producer producer(lane);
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
            lane.m_slot = &slot;
            lock.unlock();

            Outcome outcome;
            producer.StartFile();
            try {
                m_work(worker, file, producer, outcome);
            } catch (...) {
                // Handed to the caller, who meets it at this file as the work in turn would.
                outcome.error = std::current_exception();
                producer.GiveUp();
            }
            lock.lock();
            producer.EndFile(lock);
            slot.outcome = std::move(outcome);
            slot.finished = true;
            if (m_callerWaiting && file == m_lowest)
                m_callerWake.notify_one();
        }
    }

    // With the lock held.
    bool Queue(std::unique_lock<std::mutex>& lock, Slot& slot, Item& item)
    {
        while (slot.count == kItemsPerFile && !m_stop.load(std::memory_order_relaxed)) {
            slot.workerWaiting = true;
            slot.room.wait(lock);
            slot.workerWaiting = false;
        }
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        slot.queue[(slot.head + slot.count) % kItemsPerFile] = std::move(item);
        item = Item{};
        ++slot.count;
        if (m_callerWaiting && slot.file == m_lowest)
            m_callerWake.notify_one();
        return true;
    }

    // With the lock held.
    void Recycle(Item&& item)
    {
        if (Keep{}(item))
            m_free.push_back(std::move(item));
    }

    const std::size_t m_files;
    const WorkFile m_work;
    std::size_t m_window = 1;
    std::unique_ptr<Slot[]> m_slots;
    std::vector<std::thread> m_threads;
    WorkerThreads* m_lent = nullptr;

    std::mutex m_mutex;
    std::size_t m_next = 0;   // the next file a worker takes up
    std::size_t m_lowest = 0; // the file the caller takes (every file before it is taken)
    std::atomic<bool> m_stop{false};
    std::vector<Item> m_free;
    bool m_callerWaiting = false;
    std::size_t m_windowWaiters = 0;
    std::condition_variable m_callerWake; // an item or the end of the caller's file
    std::condition_variable m_windowWake; // the caller's file moved on, or Stop
};

} // namespace rq
