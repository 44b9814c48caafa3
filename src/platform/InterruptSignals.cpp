// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InterruptSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace rq {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A handler can reach nothing but these: the signal noted and the pipe that wakes an event
// loop.
// 0, the first signal caught, or kHeld from the commit on (a signal then only goes to g_late).
// One lock-free word, so that a handler on any thread and the committing thread agree on
// which came first.
constexpr int kHeld = -1;
std::atomic<int> g_state{0};
std::atomic<int> g_late{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The handler was left installed by a run that had committed when its last object went.
bool g_keptInstalled = false;
int g_wakePipe[2] = {-1, -1};
int g_users = 0;
struct sigaction g_previous[3];

extern "C" void OnInterruptSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (!g_state.compare_exchange_strong(none, signal) && none == kHeld) {
        none = 0;
        g_late.compare_exchange_strong(none, signal);
    }
    if (g_wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(g_wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

InterruptSignals::InterruptSignals()
{
    if (g_users++ > 0)
        return;
    g_state.store(0);
    g_late.store(0);
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action
    {
    };
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on after the handler; the passes see the signal at their next test.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        // After a kept handler, the handlers from before it are still the ones to give back.
        struct sigaction* previous = g_keptInstalled ? nullptr : &g_previous[i];
        if (g_keptInstalled && g_previous[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(kSignals[i], &action, previous);
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_keptInstalled = false;
}

InterruptSignals::~InterruptSignals()
{
    if (--g_users > 0)
        return;
    // A run that has committed stays a success up to its end: its handler stays.
    if (g_state.load() == kHeld)
        g_keptInstalled = true;
    else
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    for (int& fd : g_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int InterruptSignals::Caught()
{
    const int state = g_state.load();
    return state > 0 ? state : 0;
}

bool InterruptSignals::HoldFromCommit()
{
    int none = 0;
    return g_state.compare_exchange_strong(none, kHeld) || none == kHeld;
}

int InterruptSignals::Late()
{
    return g_late.load();
}

int InterruptSignals::WakeDescriptor()
{
    return g_wakePipe[0];
}

void InterruptSignals::EndIfCaught()
{
    const int signal = Caught();
    if (signal == 0)
        return;
    std::fflush(nullptr);
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Only if the signal's default action did not end the process.
    ::_exit(128 + signal);
}

} // namespace rq
