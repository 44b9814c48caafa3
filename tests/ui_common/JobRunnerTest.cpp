// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/JobRunner.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace rq {
namespace {

// Long enough for any machine to deliver a queued signal; the tests never wait this long
// unless the runner is broken.
constexpr int kPatienceMs = 10000;

struct Outcome
{
    bool stopped = false;
    std::int64_t steps = 0;
    Qt::HANDLE thread = nullptr;
};

// Counts up to a bound, checking the stop token between steps, as every job's loop does.
Outcome CountUntilStopped(std::stop_token stop, std::int64_t bound)
{
    Outcome outcome;
    outcome.thread = QThread::currentThreadId();
    while (outcome.steps < bound) {
        if (stop.stop_requested()) {
            outcome.stopped = true;
            break;
        }
        ++outcome.steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return outcome;
}

TEST(JobRunnerTest, RunsTheJobOffTheWindowThreadAndDeliversItsResultOnIt)
{
    Job<Outcome> job;
    Qt::HANDLE finishedOn = nullptr;
    QObject::connect(&job, &JobRunner::Finished, &job,
                     [&finishedOn] { finishedOn = QThread::currentThreadId(); });
    QSignalSpy finished(&job, &JobRunner::Finished);
    ASSERT_TRUE(job.Start([](std::stop_token stop, const JobProgressCallback&) {
        return CountUntilStopped(stop, 3);
    }));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.HasResult());
    ASSERT_TRUE(finished.wait(kPatienceMs));

    EXPECT_FALSE(job.IsRunning());
    ASSERT_TRUE(job.HasResult());
    EXPECT_EQ(job.GetResult().steps, 3);
    EXPECT_FALSE(job.GetResult().stopped);
    EXPECT_NE(job.GetResult().thread, QThread::currentThreadId());
    EXPECT_EQ(finishedOn, QThread::currentThreadId());
    EXPECT_EQ(finished.count(), 1);
}

TEST(JobRunnerTest, KeepsOnlyTheLatestProgressAndDeliversItBeforeFinished)
{
    // The job reports a thousand times before the window thread looks at its events: one
    // delivery waits, holding the last value, and it comes before Finished.
    Job<int> job;
    std::vector<JobProgress> seen;
    bool progressAfterFinished = false;
    bool finishedSeen = false;
    QObject::connect(&job, &JobRunner::ProgressChanged, &job, [&](JobProgress progress) {
        seen.push_back(progress);
        progressAfterFinished = progressAfterFinished || finishedSeen;
    });
    QObject::connect(&job, &JobRunner::Finished, &job, [&] { finishedSeen = true; });
    QSignalSpy finished(&job, &JobRunner::Finished);
    std::promise<void> reported;
    auto reportedFuture = reported.get_future();
    ASSERT_TRUE(job.Start([&reported](std::stop_token, const JobProgressCallback& progress) {
        for (int i = 1; i <= 1000; ++i)
            progress(JobProgress{i, 1000, 2 * i});
        reported.set_value();
        return 0;
    }));
    reportedFuture.wait();
    ASSERT_TRUE(finished.wait(kPatienceMs));

    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen.front(), (JobProgress{1000, 1000, 2000}));
    EXPECT_EQ(job.LatestProgress(), (JobProgress{1000, 1000, 2000}));
    EXPECT_FALSE(progressAfterFinished);
}

TEST(JobRunnerTest, ProgressReportedWhileTheWindowRunsArrivesInOrder)
{
    Job<int> job;
    std::vector<std::int64_t> seen;
    QObject::connect(&job, &JobRunner::ProgressChanged, &job,
                     [&seen](JobProgress progress) { seen.push_back(progress.done); });
    QSignalSpy finished(&job, &JobRunner::Finished);
    ASSERT_TRUE(job.Start([](std::stop_token, const JobProgressCallback& progress) {
        for (int i = 1; i <= 50; ++i) {
            progress(JobProgress{i, 50});
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return 0;
    }));
    ASSERT_TRUE(finished.wait(kPatienceMs));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 50);
}

TEST(JobRunnerTest, DeliversProgressAtMostOncePerIntervalAndTheLatestBeforeFinished)
{
    // A job that reports far more often than anyone looks, for some tenths of a second: the
    // window thread is woken at most once per interval, and the last value still arrives.
    Job<int> job;
    std::vector<std::chrono::steady_clock::time_point> deliveredAt;
    std::vector<std::int64_t> seen;
    QObject::connect(&job, &JobRunner::ProgressChanged, &job, [&](JobProgress progress) {
        deliveredAt.push_back(std::chrono::steady_clock::now());
        seen.push_back(progress.done);
    });
    QSignalSpy finished(&job, &JobRunner::Finished);
    constexpr int kReports = 3000;
    ASSERT_TRUE(job.Start([](std::stop_token, const JobProgressCallback& progress) {
        for (int i = 1; i <= kReports; ++i) {
            progress(JobProgress{i, kReports});
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return 0;
    }));
    ASSERT_TRUE(finished.wait(kPatienceMs));

    ASSERT_GE(seen.size(), 2U);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), kReports);
    // Measured in the slot, a little after the runner took its own time: a millisecond spare.
    // The last one may come sooner: the job's end lets the held value through at once.
    for (std::size_t i = 1; i + 1 < deliveredAt.size(); ++i)
        EXPECT_GE(deliveredAt[i] - deliveredAt[i - 1],
                  JobRunner::kProgressInterval - std::chrono::milliseconds(1))
            << "delivery " << i << " of " << deliveredAt.size();
}

TEST(JobRunnerTest, AProgressHeldBackForTheIntervalComesBeforeFinished)
{
    // The second report comes right after the first was shown, so it waits for the interval;
    // the job ends meanwhile, and Finished still comes after it.
    Job<int> job;
    std::vector<std::int64_t> seen;
    bool progressAfterFinished = false;
    bool finishedSeen = false;
    std::promise<void> firstShown;
    QObject::connect(&job, &JobRunner::ProgressChanged, &job, [&](JobProgress progress) {
        seen.push_back(progress.done);
        progressAfterFinished = progressAfterFinished || finishedSeen;
        if (progress.done == 1)
            firstShown.set_value();
    });
    QObject::connect(&job, &JobRunner::Finished, &job, [&] { finishedSeen = true; });
    QSignalSpy finished(&job, &JobRunner::Finished);
    auto shown = firstShown.get_future().share();
    ASSERT_TRUE(job.Start([shown](std::stop_token, const JobProgressCallback& progress) {
        progress(JobProgress{1, 2});
        shown.wait();
        progress(JobProgress{2, 2});
        return 0;
    }));
    ASSERT_TRUE(finished.wait(kPatienceMs));

    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(progressAfterFinished);
}

TEST(JobRunnerTest, CancelStopsTheJobAtItsNextCheck)
{
    Job<Outcome> job;
    QSignalSpy finished(&job, &JobRunner::Finished);
    std::promise<void> started;
    auto startedFuture = started.get_future();
    ASSERT_TRUE(job.Start([&started](std::stop_token stop, const JobProgressCallback&) {
        started.set_value();
        // Far more steps than the test waits for: only a cancel ends it in time.
        return CountUntilStopped(stop, std::int64_t(kPatienceMs) * 100);
    }));
    startedFuture.wait();
    job.Cancel();
    EXPECT_TRUE(job.CancelRequested());
    ASSERT_TRUE(finished.wait(kPatienceMs));
    ASSERT_TRUE(job.HasResult());
    EXPECT_TRUE(job.GetResult().stopped);
}

TEST(JobRunnerTest, RefusesASecondJobWhileOneRunsAndTakesOneAfterIt)
{
    Job<int> job;
    QSignalSpy finished(&job, &JobRunner::Finished);
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    ASSERT_TRUE(job.Start([releaseFuture](std::stop_token, const JobProgressCallback&) {
        releaseFuture.wait();
        return 1;
    }));
    EXPECT_FALSE(job.Start([](std::stop_token, const JobProgressCallback&) { return 2; }));
    release.set_value();
    ASSERT_TRUE(finished.wait(kPatienceMs));
    EXPECT_EQ(job.TakeResult(), 1);

    ASSERT_TRUE(job.Start([](std::stop_token, const JobProgressCallback&) { return 3; }));
    EXPECT_FALSE(job.CancelRequested());
    ASSERT_TRUE(finished.wait(kPatienceMs));
    EXPECT_EQ(job.TakeResult(), 3);
}

TEST(JobRunnerTest, DestroyingARunningJobStopsItAndWaitsForIt)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> started;
    auto startedFuture = started.get_future();
    {
        Job<Outcome> job;
        ASSERT_TRUE(job.Start([ended, &started](std::stop_token stop, const JobProgressCallback&) {
            started.set_value();
            Outcome outcome = CountUntilStopped(stop, std::int64_t(kPatienceMs) * 100);
            ended->store(true);
            return outcome;
        }));
        startedFuture.wait();
    }
    EXPECT_TRUE(ended->load());
}

TEST(JobStepsTest, ReportsEachItemBeforeItAndStopsOnRequest)
{
    std::stop_source source;
    std::vector<JobProgress> reports;
    JobSteps steps(
        source.get_token(), [&reports](const JobProgress& p) { reports.push_back(p); }, 3);
    EXPECT_TRUE(steps.Next());
    EXPECT_TRUE(steps.Next());
    source.request_stop();
    EXPECT_FALSE(steps.Next());
    steps.Finish();
    EXPECT_EQ(reports, (std::vector<JobProgress>{{0, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 3, 0}}));

    JobSteps silent(std::stop_token{}, {}, 2);
    EXPECT_TRUE(silent.Next());
}

} // namespace
} // namespace rq
