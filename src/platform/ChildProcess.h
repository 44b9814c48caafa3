// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <stop_token>
#include <string>
#include <vector>

namespace rq {

// The full path of an executable program found through PATH (or the name itself when it holds
// a "/" and names an executable file), or an empty string when there is none.
std::string FindProgram(const std::string& name);

// How a child program that ran came to its end. Whether it did what was asked is the
// program's own answer, so a failing exit status is no failure of the run.
struct ChildProcessEnd
{
    // Ended by a signal it did not ask for; exitCode is then -1.
    bool signalled = false;
    int exitCode = -1;
    // The last bytes it wrote to its standard error (at most kMostErrorBytes).
    std::string errorOutput;

    static constexpr std::size_t kMostErrorBytes = 16384;
    bool Succeeded() const { return !signalled && exitCode == 0; }
};

// Runs arguments[0] (found through PATH) with the arguments, standard input and output on
// /dev/null and standard error collected, and waits for it. The stop token is watched while
// it runs: a stop ends the program (SIGTERM, then SIGKILL after a second) and the run is
// Stopped. Missing when there is no such program (or no arguments), NotStarted with the
// system's words when it cannot be started.
Result<ChildProcessEnd> RunChildProcess(const std::vector<std::string>& arguments,
                                        std::stop_token stop = {});

// A new folder of this program's own under $TMPDIR (or /tmp), removed with everything in it
// when the object goes. Path() is empty when none could be made.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace rq
