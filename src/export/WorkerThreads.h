// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rq {

// Threads started once and lent to one run of work after another, for a caller that runs a
// great many short passes (the export pass's fuzz target), to which starting and joining
// threads for each would cost more than the pass. One run at a time: Run, then Wait, before
// the next Run.
class WorkerThreads
{
public:
    // Starts up to `count` threads; fewer when the system refuses threads (Size says).
    explicit WorkerThreads(std::size_t count);
    // Waits for a run under way and joins the threads.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    std::size_t Size() const { return m_threads.size(); }

    // Calls work(i) on thread i, for every i below n (at most Size()), and returns at once.
    void Run(std::size_t n, std::function<void(std::size_t)> work);
    // Returns once every call of the last Run has returned.
    void Wait();

private:
    void Serve(std::size_t index);

    std::mutex m_mutex;
    std::condition_variable m_wake; // a new run, or the end
    std::condition_variable m_done; // a call of the run returned
    std::function<void(std::size_t)> m_work;
    std::size_t m_run = 0;     // runs started so far
    std::size_t m_width = 0;   // threads taking part in the run under way
    std::size_t m_running = 0; // of which have not returned yet
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace rq
