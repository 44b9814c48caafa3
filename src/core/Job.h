// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

namespace rq {

// Long work is a job: a plain function that takes its request, a std::stop_token and a
// progress callback, and returns its result. It knows no window and no thread; the window
// layer runs it on a worker thread (src/ui/common/JobRunner.h), the batch command on its own.

// How far a job has come: done of total steps (files, lines, records, as the job counts them),
// and a running count of what it has found so far (cameras exported, cameras read) for a
// window that shows one; 0 when the job counts nothing.
struct JobProgress
{
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::int64_t found = 0;

    friend bool operator==(const JobProgress&, const JobProgress&) = default;
};

// Called on the job's own thread, as often as the job likes: whoever shows it keeps only the
// latest value. An empty callback is allowed.
using JobProgressCallback = std::function<void(const JobProgress&)>;

// The steps of a cancel-aware loop over total items:
//     JobSteps steps(stop, progress, files.size());
//     for (const auto& file : files) {
//         if (!steps.Next())
//             return Stopped;
//         ...
//     }
// Next reports the items done so far and says whether to go on.
class JobSteps
{
public:
    JobSteps(std::stop_token stop, JobProgressCallback progress, std::int64_t total)
        : m_stop(std::move(stop)), m_progress(std::move(progress)), m_total(total)
    {
    }

    // Reports the progress before the next item; false once a stop was asked.
    bool Next()
    {
        Report(m_done);
        ++m_done;
        return !StopRequested();
    }
    // Reports done of the loop's total without moving on.
    void Report(std::int64_t done) const
    {
        if (m_progress)
            m_progress(JobProgress{done, m_total});
    }
    // Reports the whole loop done.
    void Finish() const { Report(m_total); }
    bool StopRequested() const { return m_stop.stop_requested(); }
    const std::stop_token& Token() const { return m_stop; }

private:
    std::stop_token m_stop;
    JobProgressCallback m_progress;
    std::int64_t m_total = 0;
    std::int64_t m_done = 0;
};

} // namespace rq
