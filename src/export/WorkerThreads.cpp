// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/WorkerThreads.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace rq {

// Keeps a fixed set of threads asleep in Serve until Run publishes work under the mutex and raises
// m_run. Each thread compares that number with the last one it saw, so a stray wake-up starts
// nothing. The last call to finish wakes Wait, which then drops the work.
WorkerThreads::WorkerThreads(std::size_t count)
{
    m_threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back(&WorkerThreads::Serve, this, i);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give: go on with those there are
        }
    }
}

WorkerThreads::~WorkerThreads()
{
    // Serve tests m_stop before looking for a run, so stopping first could lose calls not yet
    // begun.
    Wait();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void WorkerThreads::Run(std::size_t n, std::function<void(std::size_t)> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work = std::move(work);
        m_width = std::min(n, m_threads.size());
        m_running = m_width;
        ++m_run;
    }
    m_wake.notify_all();
}

void WorkerThreads::Wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    m_work = nullptr;
}

void WorkerThreads::Serve(std::size_t index)
{
    std::size_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_run != seen; });
        if (m_stop)
            return;
        seen = m_run;
        if (index >= m_width)
            continue;
        // Stays valid without the lock because Wait clears m_work only once m_running is 0.
        const std::function<void(std::size_t)>& work = m_work;
        lock.unlock();
        work(index);
        lock.lock();
        if (--m_running == 0)
            m_done.notify_all();
    }
}

} // namespace rq
