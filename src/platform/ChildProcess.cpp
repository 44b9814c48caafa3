// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rq {

namespace {

// Runs a program without a shell, watching a stop token until it ends, and makes temporary
// folders. RunChildProcess finds the program with FindProgram, spawns it with standard error on a
// pipe, then loops: waitpid tells whether the child has ended, a stop is passed on as a signal,
// and Collect empties the pipe. The pipe has to be emptied while the child runs, since a child
// writing to a full pipe blocks and would not end.
bool IsExecutableFile(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Collects what the child writes to its standard error, keeping only the last bytes.
void Collect(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // The descriptor is non-blocking, so -1 also comes when the pipe is just empty for now;
        // the caller's loop comes back later.
        if (got <= 0)
            return;
        into.append(buffer, static_cast<std::size_t>(got));
        if (into.size() > ChildProcessEnd::kMostErrorBytes)
            into.erase(0, into.size() - ChildProcessEnd::kMostErrorBytes);
    }
}

} // namespace

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // "<=" lets the loop see the empty entry after a trailing colon, which stands for the current
    // folder: with "/bin:" start becomes 5, the size, and the last candidate is "./" + name.
    while (start <= folders.size()) {
        std::size_t colon = folders.find(':', start);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string folder = folders.substr(start, colon - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        start = colon + 1;
    }
    return {};
}

Result<ChildProcessEnd> RunChildProcess(const std::vector<std::string>& arguments,
                                        std::stop_token stop)
{
    if (arguments.empty())
        return Failure{FailureKind::Missing, {}};
    const std::string program = FindProgram(arguments[0]);
    if (program.empty())
        return Failure{FailureKind::Missing, arguments[0]};
    const auto notStarted = [&program](int error) {
        return Failure{
            FailureKind::NotStarted, program, std::generic_category().message(error), {}, error};
    };
    int errorPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's own descriptors out of the started program; the copy that dup2
    // makes as descriptor 2 does not carry the flag.
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return notStarted(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, the pipe would not report a hang-up when the child
    // closes its own.
    close(errorPipe[1]);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        close(errorPipe[0]);
        return notStarted(spawned);
    }
    ChildProcessEnd result;
    // A process started by the child may inherit the write end and outlive it; a blocking read in
    // Collect would then wait for that process too.
    fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
    bool stopped = false;
    bool pipeOpen = true;
    int status = 0;
    auto killAt = std::chrono::steady_clock::time_point::max();
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (!stopped && stop.stop_requested()) {
            stopped = true;
            kill(pid, SIGTERM);
            killAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
        if (stopped && std::chrono::steady_clock::now() >= killAt) {
            kill(pid, SIGKILL);
            // Back to "no kill due", so SIGKILL is sent once.
            killAt = std::chrono::steady_clock::time_point::max();
        }
        if (pipeOpen) {
            pollfd watch = {errorPipe[0], POLLIN, 0};
            if (poll(&watch, 1, 50) > 0) {
                // After a hang-up poll would return at once on each round and the loop would spin;
                // the other branch sleeps 50 ms instead.
                if (watch.revents & (POLLHUP | POLLERR))
                    pipeOpen = false;
                Collect(errorPipe[0], result.errorOutput);
            }
        } else {
            poll(nullptr, 0, 50);
        }
    }
    // Picks up what the child wrote between the last round and its end.
    Collect(errorPipe[0], result.errorOutput);
    close(errorPipe[0]);
    // A stop that was passed on decides the result, even if the child then exited with 0.
    if (stopped)
        return Failure{FailureKind::Stopped, program};
    if (status >= 0 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else
        result.signalled = true;
    return result;
}

TemporaryFolder::TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/radarquill.XXXXXX";
    // mkdtemp writes the name it chose over the X's in pattern, so m_path is taken only
    // afterwards.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code remove_all reports a failed deletion here instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

} // namespace rq
