// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command as a program: progress only on a terminal, and Ctrl-C during an import.
#include "import/Ov2Conversion.h"
#include "platform/FileServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rq::cli {
namespace {

// Runs the built command as a child process and checks what a user at a shell would see: the text
// on each stream and how the process ended. RunOnTerminal and RunOnPipes fork, ExecCli turns the
// child into the command, and the parent drains the output to its end before waitpid, since a
// child blocked on a full pipe or terminal would not exit. The fixture builds a small program
// folder; the tests then compare the collected ProgramRun and, after an interrupted import, the
// camera files left behind.
struct ProgramRun
{
    // The raw value from waitpid, to be read through WIFEXITED, WTERMSIG and the like: it is not
    // the exit code itself.
    int waitStatus = 0;
    std::string out;
    std::string err;
};

// The child's side: its own settings store and trash, then the batch command; with
// pauseAfter, its pass waits at that test of the stop signals (RADARQUILL_TEST_PAUSE_AFTER).
[[noreturn]] void ExecCli(const std::string& configFolder, const std::vector<std::string>& words,
                          long pauseAfter = 0)
{
    setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
    setenv("XDG_DATA_HOME", (configFolder + "/data").c_str(), 1);
    // Without a pause the variable is removed, so a value inherited from the shell that started
    // the tests cannot stop the child.
    if (pauseAfter > 0)
        setenv("RADARQUILL_TEST_PAUSE_AFTER", std::to_string(pauseAfter).c_str(), 1);
    else
        unsetenv("RADARQUILL_TEST_PAUSE_AFTER");
    std::vector<char*> argv{const_cast<char*>(RADARQUILL_CLI)};
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(RADARQUILL_CLI, argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers that the
    // child inherited from the test process, which exit would run and flush a second time.
    _exit(127);
}

// Appends, so text that a callback has already read from the same pipe stays in front.
void ReadAll(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return; // end of the pipe, or EIO once the terminal's last writer has gone
    }
}

// Standard error on a pseudo-terminal; standard output into a file.
ProgramRun RunOnTerminal(const test::TempFolder& folder, const std::vector<std::string>& words)
{
    const std::string outPath = folder / "stdout.bin";
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        // forkpty has put all three standard streams on the terminal, so only standard output is
        // moved away. Runs in one test share this path: without O_TRUNC the silent -q run would
        // still show the table of the export before it.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        ExecCli(folder / "config", words);
    }
    ProgramRun run;
    if (child < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    ReadAll(master, run.err);
    close(master);
    waitpid(child, &run.waitStatus, 0);
    run.out = test::ReadBytes(outPath);
    return run;
}

// Standard output and standard error on pipes; onStarted runs with the child's id, the
// standard error pipe and the text read from it so far (more may be read into it).
template <typename OnStarted>
ProgramRun RunOnPipes(const test::TempFolder& folder, const std::vector<std::string>& words,
                      OnStarted onStarted, long pauseAfter = 0)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        ExecCli(folder / "config", words, pauseAfter);
    }
    // The parent's copies of the write ends have to go, or ReadAll would wait for an end of file
    // that cannot come while they are open.
    close(out[1]);
    close(err[1]);
    ProgramRun run;
    // The callback runs on this thread before errReader exists, so both may append to run.err
    // without a lock. Nobody drains standard output meanwhile, so the callback must not wait for
    // the child to finish.
    onStarted(child, err[0], run.err);
    // Both pipes are drained at once: read one after the other, the child could block on the full
    // second pipe while the parent waits for the end of the first.
    std::thread errReader([&] { ReadAll(err[0], run.err); });
    ReadAll(out[0], run.out);
    errReader.join();
    close(out[0]);
    close(err[0]);
    waitpid(child, &run.waitStatus, 0);
    return run;
}

ProgramRun RunOnPipes(const test::TempFolder& folder, const std::vector<std::string>& words)
{
    return RunOnPipes(folder, words, [](pid_t, int, std::string&) {});
}

class CliTerminalTest : public testing::Test
{
protected:
    CliTerminalTest()
    {
        m_folder.Write("program/Settings.ini", "[Type1]\nFixed_*.asc\n");
        for (const char* name : {"Fixed_A_050.asc", "Fixed_B_060.asc", "Fixed_C_070.asc"})
            m_folder.Write(std::string("program/asc/") + name, "4.5, 52.0, \"A1\"\r\n");
        m_folder.MakeFolder("program/txt");
        m_folder.MakeFolder("config");
    }

    std::vector<std::string> Words(std::initializer_list<std::string> words) const
    {
        std::vector<std::string> all{"--program-folder", m_folder / "program", "--normal"};
        all.insert(all.end(), words);
        return all;
    }

    test::TempFolder m_folder;
};

TEST_F(CliTerminalTest, ProgressOnlyOnATerminalAndErasedAtTheEnd)
{
    const ProgramRun terminal = RunOnTerminal(m_folder, Words({"export"}));
    ASSERT_TRUE(WIFEXITED(terminal.waitStatus) && WEXITSTATUS(terminal.waitStatus) == 0)
        << terminal.err;
    EXPECT_EQ(terminal.err.rfind("\rexport: 0 of 3 files, 0 cameras", 0), 0u) << terminal.err;
    // Erased: blanks over the line, the cursor back at its start, nothing after.
    const std::size_t lastLine = terminal.err.find_last_of('\r', terminal.err.size() - 2);
    ASSERT_NE(lastLine, std::string::npos);
    // The search skipped the closing \r, so lastLine is the one before the blanks. What follows it
    // must be spaces and that closing \r: 40 blanks make 41 characters, hence size() - 1 below.
    const std::string erase = terminal.err.substr(lastLine + 1);
    EXPECT_EQ(erase, std::string(erase.size() - 1, ' ') + "\r");
    EXPECT_NE(terminal.out.find("Total Files and Cameras"), std::string::npos);

    const ProgramRun quiet = RunOnTerminal(m_folder, Words({"export", "-q"}));
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");

    const ProgramRun piped = RunOnPipes(m_folder, Words({"export"}));
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, terminal.out);

    // The import comes after the exports because it changes the camera files they count and list.
    m_folder.Write("program/import/txt/a.txt", "1.0,51.0,1,50\r\n2.0,52.0,1,50\r\n");
    const ProgramRun import = RunOnTerminal(m_folder, Words({"import", "txt"}));
    EXPECT_EQ(import.err.rfind("\rimport: 0 of 1 files, 0 cameras", 0), 0u) << import.err;
    EXPECT_EQ(import.err.back(), '\r');
    EXPECT_NE(import.out.find("Finished"), std::string::npos);
    EXPECT_EQ(RunOnPipes(m_folder, Words({"import", "txt"})).err, "");
}

TEST_F(CliTerminalTest, CtrlCDuringAnImportEndsWithSigintAndLeavesOnlyWholeFiles)
{
    constexpr int kFiles = 8;
    std::string points;
    // The length 15 is passed explicitly because the record contains zero bytes, at the first of
    // which a plain string literal would end. 2000 records give 30000 bytes a file.
    for (int i = 0; i < 2000; ++i)
        points += std::string("\x02\x0F\0\0\0\x01\0\0\0\x02\0\0\0a\0", 15);
    // Every source has the same content, so one reference conversion serves for whichever files
    // get finished, and the names p1000 to p1007 have equal length, which the name check below
    // relies on.
    for (int i = 0; i < kFiles; ++i)
        m_folder.Write("program/import/ov2/p" + std::to_string(1000 + i) + ".ov2", points);
    const std::string asc = m_folder / "program/asc";
    // The fixture's three camera files would otherwise be counted among the import's results.
    std::filesystem::remove_all(asc);
    m_folder.MakeFolder("program/asc");
    ASSERT_TRUE(
        ConvertOv2File(m_folder / "program/import/ov2/p1000.ov2", m_folder / "whole.asc", 2));
    const std::string whole = test::ReadBytes(m_folder / "whole.asc");

    // The import waits at its fourth test of the stop signals, some files in: Ctrl-C comes
    // then, never after the import has finished.
    bool signalled = false;
    const ProgramRun run = RunOnPipes(
        m_folder, Words({"import", "ov2"}),
        [&](pid_t child, int errPipe, std::string& err) {
            // The whole text so far is searched, so a message split over two reads is still found.
            // A poll that times out after 20 s, or a closed pipe, returns with signalled still
            // false, which the assertion after the run reports.
            while (err.find("radarquill-cli: paused\n") == std::string::npos) {
                pollfd ready{errPipe, POLLIN, 0};
                char buffer[512];
                if (poll(&ready, 1, 20000) <= 0)
                    return;
                const ssize_t got = read(errPipe, buffer, sizeof buffer);
                if (got <= 0)
                    return;
                err.append(buffer, static_cast<std::size_t>(got));
            }
            signalled = kill(child, SIGINT) == 0;
        },
        4);
    ASSERT_TRUE(signalled) << "the import never paused: " << run.err;
    const auto listing = ListFolderFiles(asc);
    ASSERT_TRUE(listing);

    // As a shell sees it: ended by SIGINT, status 130.
    ASSERT_TRUE(WIFSIGNALED(run.waitStatus)) << run.err;
    EXPECT_EQ(WTERMSIG(run.waitStatus), SIGINT);
    EXPECT_NE(run.err.find("the import was interrupted"), std::string::npos) << run.err;
    EXPECT_GE(listing->names.size(), 1u);
    // Fewer than all eight shows that the signal really cut the import short; at least one makes
    // the comparison below mean something.
    EXPECT_LT(listing->names.size(), static_cast<std::size_t>(kFiles));
    for (const std::string& name : listing->names) {
        SCOPED_TRACE(name);
        // A temporary file left in the folder would show up here by its length or its ending.
        EXPECT_EQ(name.size(), std::string("p1000.asc").size());
        EXPECT_EQ(name.substr(name.size() - 4), ".asc");
        const std::string bytes = test::ReadBytes(asc + "/" + name);
        // Compared inside EXPECT_TRUE so that a failure prints the sizes and the first 100 bytes,
        // not two whole files.
        EXPECT_TRUE(bytes == whole)
            << bytes.size() << " bytes, not " << whole.size() << ": " << bytes.substr(0, 100);
    }
}

} // namespace
} // namespace rq::cli
