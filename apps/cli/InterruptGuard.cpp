// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptGuard.h"

#include "platform/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <istream>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace rq::cli {

// Turns caught stop signals into answers the import can poll for, and copies standard input to a
// file in a way such a signal can end. The signal state itself lives in InterruptSignals; the
// guard adds pauses for test builds, set from the environment here. CopyStandardInput waits on a
// descriptor through ReadUnlessStopped when it has one and otherwise reads the stream, and it
// keeps the file only when the input was read to its end.
InterruptGuard::InterruptGuard()
{
#ifdef RADARQUILL_TEST_HOOKS
    if (const char* pause = std::getenv("RADARQUILL_TEST_PAUSE_AFTER"))
        m_pauseAfter = std::strtol(pause, nullptr, 10);
    m_pauseAtCommit = std::getenv("RADARQUILL_TEST_PAUSE_AT_COMMIT") != nullptr;
#endif
}

bool InterruptGuard::HoldFromCommit()
{
    if (!InterruptSignals::HoldFromCommit())
        return false;
    // The pause follows the hold, so it waits for Late() and not Caught(). Each step is one
    // millisecond, which bounds the wait at about a minute.
    if (m_pauseAtCommit) {
        constexpr char kCommitting[] = "radarquill-cli: committing\n";
        [[maybe_unused]] const ssize_t ignored = ::write(2, kCommitting, sizeof kCommitting - 1);
        const timespec step{0, 1000000};
        for (int i = 0; i < 60000 && InterruptSignals::Late() == 0; ++i)
            ::nanosleep(&step, nullptr);
    }
    return true;
}

bool InterruptGuard::Requested()
{
    // Equality makes the pause happen once: with 3, the third call waits and later ones pass. Zero
    // turns it off.
    if (m_pauseAfter > 0 && ++m_tests == m_pauseAfter)
        PauseForTest();
    return InterruptSignals::Caught() != 0;
}

void InterruptGuard::PauseForTest()
{
    constexpr char kPaused[] = "radarquill-cli: paused\n";
    [[maybe_unused]] const ssize_t ignored = ::write(2, kPaused, sizeof kPaused - 1);
    const timespec step{0, 1000000};
    for (int i = 0; i < 60000 && InterruptSignals::Caught() == 0; ++i)
        ::nanosleep(&step, nullptr);
}

namespace {

// The next bytes of descriptor, 0 at its end, -1 on an error or a stop signal. The handlers
// restart an interrupted read (SA_RESTART), so the wait is in poll, beside the signals' wake
// pipe.
ssize_t ReadUnlessStopped(int descriptor, char* buffer, std::size_t size)
{
    int wake = InterruptSignals::WakeDescriptor();
    while (InterruptSignals::Caught() == 0) {
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return -1;
        // Any event counts, not just POLLIN, so a hang-up or error reaches read(), which reports
        // it as an end or a failure.
        if (ready > 0 && fds[0].revents != 0) {
            const ssize_t got = ::read(descriptor, buffer, size);
            if (got >= 0 || (errno != EINTR && errno != EAGAIN))
                return got;
        } else if (ready > 0 && InterruptSignals::Caught() == 0) {
            // The byte stays in the pipe, so watching it further would make poll return at once,
            // over and over.
            wake = -1; // a late signal's byte, not a stop: no longer watched
        }
    }
    return -1;
}

} // namespace

bool CopyStandardInput(std::istream& in, int descriptor, const std::string& path)
{
    TextWriter out;
    if (!out.Create(path))
        return false;
    if (descriptor >= 0) {
        std::vector<char> buffer(64 * 1024);
        ssize_t got = 0;
        while (!out.Failed() &&
               (got = ReadUnlessStopped(descriptor, buffer.data(), buffer.size())) > 0)
            out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        // Zero means the input ended. A negative value is an error or a stop, and a positive one
        // is left over when writing failed, so the partial file is dropped for all of these.
        if (got != 0) {
            out.Abandon();
            return false;
        }
        return out.Close().Ok();
    }
    std::vector<char> buffer(64 * 1024);
    while (!out.Failed() && InterruptSignals::Caught() == 0) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually fails short but still delivers bytes: 70000 arrive as 65536 and
        // then 4464, so they are written before the stream is tested.
        out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        if (!in)
            break;
    }
    // A stop signal or a failed write leaves the loop before the end of input, so a missing eof
    // marks the copy as partial.
    if (!in.eof() || in.bad()) {
        out.Abandon();
        return false;
    }
    return out.Close().Ok();
}

} // namespace rq::cli
