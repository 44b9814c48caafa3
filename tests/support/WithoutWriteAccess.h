// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace rq::test {

// Runs body in a child process that cannot add, remove or rename the entries of folder, so
// that deleting a file there fails as it does on a locked or foreign folder: the folder is
// made read-only for the run, and a child that runs as root first becomes the unprivileged
// user "nobody" (65534), since root may change any folder. The body's result (0 to 125) is
// the child's exit status; nullopt when the child could not be run that way.
inline std::optional<int> RunWithoutWriteAccess(const std::string& folder,
                                                const std::function<int()>& body)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::perms before = fs::status(folder, ec).permissions();
    if (ec)
        return std::nullopt;
    fs::permissions(folder,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    ec);
    const pid_t child = ec ? -1 : fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        _exit(body());
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    fs::permissions(folder, before, ec);
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) >= 126)
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace rq::test
