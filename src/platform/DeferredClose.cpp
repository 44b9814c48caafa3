// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DeferredClose.h"

#include "platform/TextFile.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace rq {

namespace {

// A queue of descriptors closed by one background thread, which the first Add that may use it
// starts. Add queues a descriptor and wakes Run, which takes the whole queue and closes it with
// the mutex released. m_mutex guards the queue, m_pending and m_ending. The destructor sets
// m_ending, wakes the thread and joins it; Run returns only once the queue is empty.
class Closer
{
public:
    Closer() = default;
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;
    ~Closer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Add(int fd)
    {
        const bool allowed = HelperThreadsAllowed();
        std::unique_lock lock(m_mutex);
        if (allowed && !m_ending && !m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // No thread to be had: closed here instead.
            }
        }
        if (!allowed || m_ending || !m_thread.joinable()) {
            // Released first, as the close may take long and would hold up other callers.
            lock.unlock();
            ::close(fd);
            return;
        }
        m_queue.push_back(fd);
        ++m_pending;
        m_wake.notify_one();
    }

    void Wait()
    {
        std::unique_lock lock(m_mutex);
        // An empty queue would not do as the condition: Run empties it before it has closed
        // anything.
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
            // Ending, it still closes what was handed over.
            if (m_queue.empty())
                return;
            std::vector<int> closing;
            closing.swap(m_queue);
            lock.unlock();
            for (const int fd : closing)
                ::close(fd);
            lock.lock();
            // Subtracts only this batch: if one descriptor is added while three are being closed,
            // m_pending goes from 4 to 1 and Wait sleeps on.
            m_pending -= closing.size();
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake; // a descriptor to close, or the end
    std::condition_variable m_idle; // every descriptor handed over is closed
    std::vector<int> m_queue;
    std::size_t m_pending = 0;
    bool m_ending = false;
    std::thread m_thread;
};

Closer& TheCloser()
{
    // Made on first use and destroyed as the program ends, which is when the thread is joined.
    static Closer closer;
    return closer;
}

} // namespace

void CloseLater(int fd)
{
    if (fd >= 0)
        TheCloser().Add(fd);
}

void WaitForDeferredCloses()
{
    TheCloser().Wait();
}

} // namespace rq
