// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/JobRunner.h"

#include <QMetaObject>

namespace rq {

JobRunner::JobRunner(QObject* parent) : QObject(parent)
{
    m_progressTimer.setSingleShot(true);
    // Through DeliverProgress again: a timer that fires early only waits again.
    connect(&m_progressTimer, &QTimer::timeout, this, &JobRunner::DeliverProgress);
}

JobRunner::~JobRunner()
{
    StopAndWait();
}

void JobRunner::StopAndWait()
{
    // The job may still report; what it posts to this object dies with it.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

bool JobRunner::StartWork(std::function<void(std::stop_token, const JobProgressCallback&)> work)
{
    if (m_running)
        return false;
    // The last job's thread has ended (Finished came after it returned); release it.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_cancelRequested = false;
    m_progressTimer.stop();
    {
        const std::lock_guard lock(m_mutex);
        m_latest = {};
        m_progressQueued = false;
    }
    m_thread = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        const JobProgressCallback progress = [this](const JobProgress& value) {
            ReportFromWorker(value);
        };
        work(std::move(stop), progress);
        // Queued after every progress the job posted, so Finished comes last.
        QMetaObject::invokeMethod(this, &JobRunner::DeliverFinished, Qt::QueuedConnection);
    });
    return true;
}

void JobRunner::Cancel()
{
    if (!m_running)
        return;
    m_cancelRequested = true;
    m_thread.request_stop();
}

JobProgress JobRunner::LatestProgress() const
{
    const std::lock_guard lock(m_mutex);
    return m_latest;
}

void JobRunner::ReportFromWorker(const JobProgress& progress)
{
    {
        const std::lock_guard lock(m_mutex);
        m_latest = progress;
        if (m_progressQueued)
            return;
        m_progressQueued = true;
    }
    QMetaObject::invokeMethod(this, &JobRunner::DeliverProgress, Qt::QueuedConnection);
}

void JobRunner::DeliverProgress()
{
    // Too soon after the last one: the latest, whatever it is by then, comes when the
    // interval is over; until then the worker posts nothing.
    const auto due = m_lastEmitted + kProgressInterval;
    if (const auto now = std::chrono::steady_clock::now(); now < due) {
        m_progressTimer.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
        return;
    }
    EmitLatestProgress();
}

void JobRunner::EmitLatestProgress()
{
    m_progressTimer.stop();
    JobProgress latest;
    {
        const std::lock_guard lock(m_mutex);
        latest = m_latest;
        m_progressQueued = false;
    }
    m_lastEmitted = std::chrono::steady_clock::now();
    emit ProgressChanged(latest);
}

void JobRunner::DeliverFinished()
{
    // The worker posts this as its last act; joining here makes its writes (the result)
    // visible to the window thread and never waits long.
    if (m_thread.joinable())
        m_thread.join();
    // A progress held back for the interval comes first.
    if (m_progressTimer.isActive())
        EmitLatestProgress();
    m_running = false;
    emit Finished();
}

} // namespace rq
