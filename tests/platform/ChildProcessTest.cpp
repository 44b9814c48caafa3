// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stop_token>
#include <thread>

namespace rq {
namespace {

// Runs real programs, mostly small sh scripts, through RunChildProcess and checks both layers of
// its answer. The outer Result fails when nothing could be started or when a stop was requested.
// Inside a good Result, ChildProcessEnd carries the exit code, the signal flag and the captured
// standard error, so a program that exits with 3 still gives a good Result. The remaining tests
// cover the search for programs and the lifetime of a temporary folder.
TEST(ChildProcess, TellsHowTheProgramEnded)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        bool signalled;
        int exitCode;
        std::string errorOutput;
    };
    // In the last row "$$" is the shell's own process id, so the signal ends the very program
    // being waited for. There is no exit status then, and exitCode is -1.
    const Case cases[] = {
        {"Success", {"sh", "-c", "exit 0"}, false, 0, ""},
        {"FailureWithMessage", {"sh", "-c", "echo 'no room' >&2; exit 3"}, false, 3, "no room\n"},
        {"OutputIsDropped", {"sh", "-c", "echo to-stdout"}, false, 0, ""},
        {"Signal", {"sh", "-c", "kill -9 $$"}, true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ChildProcessEnd> result = RunChildProcess(c.arguments);
        ASSERT_TRUE(result) << result.Message();
        EXPECT_EQ(result->signalled, c.signalled);
        EXPECT_EQ(result->exitCode, c.exitCode);
        EXPECT_EQ(result->errorOutput, c.errorOutput);
        EXPECT_EQ(result->Succeeded(), c.exitCode == 0 && !c.signalled);
    }
}

// A program that never ran is a failure that says why, not an exit status.
TEST(ChildProcess, AProgramThatCannotRunIsAFailure)
{
    test::TempFolder folder;
    const std::string notAProgram = folder.Write("not-a-program", "plain text, no #! line\n");
    // Without execute permission the system would refuse with EACCES before looking at the
    // contents. With it, the plain text is what fails, as ENOEXEC.
    std::filesystem::permissions(notAProgram, std::filesystem::perms::owner_all);
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        Failure failure;
    };
    const Case cases[] = {
        {"NoSuchProgram",
         {"radarquill-no-such-program"},
         {FailureKind::Missing, "radarquill-no-such-program"}},
        {"NoArguments", {}, {FailureKind::Missing, ""}},
        {"NotAnExecutable",
         {notAProgram},
         {FailureKind::NotStarted, notAProgram, "Exec format error", {}, ENOEXEC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ChildProcessEnd> result = RunChildProcess(c.arguments);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.Error(), c.failure) << result.Message();
    }
}

TEST(ChildProcess, KeepsOnlyTheLastErrorBytes)
{
    const Result<ChildProcessEnd> result =
        RunChildProcess({"sh", "-c",
                         "i=0; while [ $i -lt 3000 ]; do echo 0123456789 >&2; "
                         "i=$((i+1)); done; echo last >&2"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->Succeeded());
    // Each echo writes 11 bytes, so 3000 rounds and "last" with its newline come to 33005 bytes.
    // The size can equal the limit only if the earliest bytes were dropped.
    EXPECT_EQ(result->errorOutput.size(), ChildProcessEnd::kMostErrorBytes);
    EXPECT_EQ(result->errorOutput.substr(result->errorOutput.size() - 5), "last\n");
}

TEST(ChildProcess, AStopEndsTheProgram)
{
    std::stop_source source;
    std::thread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source.request_stop();
    });
    // A program that ignores SIGTERM is killed a moment later.
    const Result<ChildProcessEnd> result =
        RunChildProcess({"sh", "-c", "trap '' TERM; sleep 30 & wait"}, source.get_token());
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread terminates the process. It also uses source by reference.
    stopper.join();
    EXPECT_TRUE(result.Is(FailureKind::Stopped));
}

TEST(ChildProcess, FindsProgramsThroughPath)
{
    EXPECT_FALSE(FindProgram("sh").empty());
    EXPECT_TRUE(FindProgram("radarquill-no-such-program").empty());
    EXPECT_TRUE(FindProgram("").empty());
    EXPECT_EQ(FindProgram("/bin/sh"), "/bin/sh");
    EXPECT_TRUE(FindProgram("/nonexistent/sh").empty());
}

TEST(ChildProcess, TemporaryFolderGoesWithItsFiles)
{
    // Declared outside the block so that the path can still be checked after the folder object is
    // destroyed.
    std::string path;
    {
        const TemporaryFolder folder;
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::is_directory(path));
        // With something inside, removing just the folder itself would fail, so its contents have
        // to go first.
        std::filesystem::create_directory(path + "/inner");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace rq
