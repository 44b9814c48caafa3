// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Job.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace rq {

// Runs one job (src/core/Job.h) on a worker thread at a time and reports back on the thread
// the runner lives on (the window thread) through queued signals: ProgressChanged with the
// latest progress (never more than one waiting in the event queue, however often the job
// reports, and at most once every kProgressInterval; the latest is always delivered before
// Finished), then Finished once the job has returned and its thread has ended. Cancel asks the
// job's stop token to stop; the job sees it at its next check. Destroying a runner cancels the
// job and waits for it. Use Job<Result> to get the job's result.
class JobRunner : public QObject
{
    Q_OBJECT

public:
    // A job that reports per file of tens of thousands would otherwise wake the window thread
    // for every one, and pay for each wake on its own thread; nobody sees more than a hundred
    // steps a second.
    static constexpr std::chrono::milliseconds kProgressInterval{10};

    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Starts work on a new worker thread; false (and nothing started) while a job still runs.
    bool StartWork(std::function<void(std::stop_token, const JobProgressCallback&)> work);
    // Asks the running job to stop; nothing when none runs.
    void Cancel();
    // True from StartWork until just before Finished is emitted.
    bool IsRunning() const { return m_running; }
    // True when the last job was asked to stop (it may still have finished its work).
    bool CancelRequested() const { return m_cancelRequested; }
    // The latest progress the job reported.
    JobProgress LatestProgress() const;

signals:
    void ProgressChanged(rq::JobProgress progress);
    void Finished();

protected:
    // Cancels a running job and waits until its thread has ended; Finished is not emitted.
    void StopAndWait();

private:
    void ReportFromWorker(const JobProgress& progress);
    void DeliverProgress();
    // Emits the latest progress and lets the worker post the next one.
    void EmitLatestProgress();
    void DeliverFinished();

    std::jthread m_thread;
    bool m_running = false;
    bool m_cancelRequested = false;
    mutable std::mutex m_mutex;
    JobProgress m_latest;
    // A delivery is posted or waits on m_progressTimer: the worker posts no other meanwhile.
    bool m_progressQueued = false;
    // Window thread only.
    QTimer m_progressTimer;
    std::chrono::steady_clock::time_point m_lastEmitted;
};

// A runner whose job returns a Result, kept for the window thread once Finished is emitted:
//     auto* job = new Job<ExportPassOutcome>(this);
//     connect(job, &JobRunner::Finished, this, [this, job] { Show(job->TakeResult()); });
//     job->Start([request](std::stop_token stop, const JobProgressCallback& progress) {
//         return RunExportPass(request, stop, progress);
//     });
template <typename Result> class Job : public JobRunner
{
public:
    using JobRunner::JobRunner;
    // The job writes its result into this object: it must end before the result goes.
    ~Job() override { StopAndWait(); }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    template <typename Work> bool Start(Work work)
    {
        if (IsRunning())
            return false;
        m_result.reset();
        return StartWork([this, work = std::move(work)](std::stop_token stop,
                                                        const JobProgressCallback& progress) {
            m_result.emplace(work(std::move(stop), progress));
        });
    }
    // The result of the last job, once Finished was emitted; nothing while one runs or when
    // the runner was destroyed before its job returned.
    bool HasResult() const { return !IsRunning() && m_result.has_value(); }
    const Result& GetResult() const { return *m_result; }
    Result TakeResult() { return std::move(*m_result); }

private:
    std::optional<Result> m_result;
};

} // namespace rq
