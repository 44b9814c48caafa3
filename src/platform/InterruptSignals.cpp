// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InterruptSignals.h"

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
volatile std::sig_atomic_t g_caught = 0;
int g_wakePipe[2] = {-1, -1};
int g_users = 0;
struct sigaction g_previous[3];

extern "C" void OnInterruptSignal(int signal)
{
    const int savedErrno = errno;
    if (g_caught == 0)
        g_caught = signal;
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
    g_caught = 0;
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
        ::sigaction(kSignals[i], &action, &g_previous[i]);
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

InterruptSignals::~InterruptSignals()
{
    if (--g_users > 0)
        return;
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
    return g_caught;
}

int InterruptSignals::WakeDescriptor()
{
    return g_wakePipe[0];
}

void InterruptSignals::EndIfCaught()
{
    const int signal = g_caught;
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
