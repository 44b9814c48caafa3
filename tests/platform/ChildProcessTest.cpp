// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <thread>

namespace rq {
namespace {

using Outcome = ChildProcessResult::Outcome;

TEST(ChildProcess, TellsHowTheProgramEnded)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        Outcome outcome;
        int exitCode;
        std::string errorOutput;
    };
    const Case cases[] = {
        {"Success", {"sh", "-c", "exit 0"}, Outcome::Exited, 0, ""},
        {"FailureWithMessage",
         {"sh", "-c", "echo 'no room' >&2; exit 3"},
         Outcome::Exited,
         3,
         "no room\n"},
        {"OutputIsDropped", {"sh", "-c", "echo to-stdout"}, Outcome::Exited, 0, ""},
        {"Signal", {"sh", "-c", "kill -9 $$"}, Outcome::Signalled, -1, ""},
        {"NoSuchProgram", {"radarquill-no-such-program"}, Outcome::NotStarted, -1, ""},
        {"NoArguments", {}, Outcome::NotStarted, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildProcessResult result = RunChildProcess(c.arguments);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.errorOutput, c.errorOutput);
    }
}

TEST(ChildProcess, KeepsOnlyTheLastErrorBytes)
{
    const ChildProcessResult result =
        RunChildProcess({"sh", "-c",
                         "i=0; while [ $i -lt 3000 ]; do echo 0123456789 >&2; "
                         "i=$((i+1)); done; echo last >&2"});
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.errorOutput.size(), ChildProcessResult::kMostErrorBytes);
    EXPECT_EQ(result.errorOutput.substr(result.errorOutput.size() - 5), "last\n");
}

TEST(ChildProcess, AStopEndsTheProgram)
{
    std::stop_source source;
    std::thread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source.request_stop();
    });
    // A program that ignores SIGTERM is killed a moment later.
    const ChildProcessResult result =
        RunChildProcess({"sh", "-c", "trap '' TERM; sleep 30 & wait"}, source.get_token());
    stopper.join();
    EXPECT_EQ(result.outcome, Outcome::Stopped);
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
    std::string path;
    {
        const TemporaryFolder folder;
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::is_directory(path));
        std::filesystem::create_directory(path + "/inner");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace rq
