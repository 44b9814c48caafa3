// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command as a child process, stopped by signals at known points of its passes
// (RADARQUILL_TEST_PAUSE_AFTER), and two of them on one target.
#include "support/PrivateDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace rq {
namespace {

using test::ReadBytes;

constexpr const char* kOldTarget = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.0,50.0,1,50,0,0\r\n";

// A running radarquill-cli with its standard error in a pipe.
class Child
{
public:
    // Standard output goes to out, by default to a file of the test's own folder (never a
    // system device node); with pauseAtCommit the export waits for a signal once it holds the
    // stop signals at its commit. Standard input is in when given, else the test's own.
    Child(const std::vector<std::string>& arguments, const std::string& configFolder,
          long pauseAfter, std::string out = {}, bool pauseAtCommit = false, int in = -1)
    {
        if (out.empty())
            out = configFolder + "/stdout.txt";
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeFds[1], 2);
            const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            ::dup2(output, 1);
            if (in >= 0)
                ::dup2(in, 0);
            ::close(pipeFds[0]);
            ::setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
            ::setenv("HOME", configFolder.c_str(), 1);
            ::setenv("TMPDIR", configFolder.c_str(), 1); // standard input's private copy
            if (pauseAfter > 0)
                ::setenv("RADARQUILL_TEST_PAUSE_AFTER", std::to_string(pauseAfter).c_str(), 1);
            else
                ::unsetenv("RADARQUILL_TEST_PAUSE_AFTER");
            if (pauseAtCommit)
                ::setenv("RADARQUILL_TEST_PAUSE_AT_COMMIT", "1", 1);
            else
                ::unsetenv("RADARQUILL_TEST_PAUSE_AT_COMMIT");
            std::vector<char*> argv;
            std::string program = RADARQUILL_CLI;
            argv.push_back(program.data());
            std::vector<std::string> copy = arguments;
            for (auto& word : copy)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        m_err = pipeFds[0];
    }

    ~Child()
    {
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_err >= 0)
            ::close(m_err);
    }

    // Reads standard error until it holds text (true), or the child closed it, or 20 s passed.
    bool WaitFor(const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_errText.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || ReadSome(200) == Read::End)
                return false;
        }
        return true;
    }

    void Signal(int signal) { ::kill(m_pid, signal); }

    // The wait status once the child has ended within 20 s, reading its standard error
    // meanwhile; nullopt when it is still running then (the destructor kills it).
    std::optional<int> WaitWithin20Seconds()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return std::nullopt;
            ReadSome(10);
        }
        m_waited = true;
        while (ReadSome(0) == Read::Some) {
        }
        return status;
    }

    // The wait status, once standard error is read to its end.
    int Wait()
    {
        while (ReadSome(20000) == Read::Some) {
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_waited = true;
        return status;
    }

    const std::string& Err() const { return m_errText; }

private:
    enum class Read { Some, Nothing, End };

    Read ReadSome(int timeoutMs)
    {
        pollfd fd{m_err, POLLIN, 0};
        const int ready = ::poll(&fd, 1, timeoutMs);
        if (ready == 0)
            return Read::Nothing;
        char buffer[4096];
        const ssize_t got = ready > 0 ? ::read(m_err, buffer, sizeof buffer) : -1;
        if (got <= 0)
            return Read::End;
        m_errText.append(buffer, static_cast<std::size_t>(got));
        return Read::Some;
    }

    pid_t m_pid = -1;
    int m_err = -1;
    bool m_waited = false;
    std::string m_errText;
};

// Whether the condition holds within two seconds.
template <class Condition> bool Eventually(Condition condition)
{
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void AppendInt32(std::string& bytes, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((u >> (8 * i)) & 0xff);
}

// A program folder with camera files, import sources and a speed-camera text folder, large
// enough that every pass writes many blocks.
class CliSignalTest : public testing::Test
{
protected:
    void SetUp() override
    {
#ifndef RADARQUILL_TEST_HOOKS
        GTEST_SKIP() << "the batch command was built without RADARQUILL_TEST_HOOKS";
#endif
    }

    CliSignalTest()
    {
        m_program.Write("Settings.ini", "[Type1]\r\nFixed_*.asc\r\n");
        for (int f = 1; f <= 3; ++f) {
            std::string lines;
            std::string ov2;
            std::string txt = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
            for (int i = 0; i < 45000; ++i) {
                const std::string x = std::to_string(f) + "." + std::to_string(10000 + i);
                lines += x + ", 52.12345, \"camera " + std::to_string(i) + "\"\r\n";
                const std::string name = "point " + std::to_string(i) + '\0';
                ov2 += '\x02';
                AppendInt32(ov2, static_cast<std::int32_t>(13 + name.size()));
                AppendInt32(ov2, f * 100000 + i);
                AppendInt32(ov2, 5200000 + i);
                ov2 += name;
                if (i % 4 == 0)
                    txt += x + ",52.5," + std::to_string(1 + i % 5) + "," +
                           std::to_string(30 + 10 * (i % 7)) + ",0,0\r\n";
            }
            m_program.Write("asc/Fixed_Camera_0" + std::to_string(f) + "0.asc", lines);
            m_program.Write("import/ov2/source" + std::to_string(f) + ".ov2", ov2);
            m_program.Write("import/txt/source" + std::to_string(f) + ".txt", txt);
        }
        m_program.Write("txt/SpeedCamText.txt", kOldTarget);
        m_program.Write("out/chosen.txt", kOldTarget);
    }

    std::vector<std::string> Arguments(std::vector<std::string> command) const
    {
        command.insert(command.begin(), {"--program-folder", m_program.Path(), "--normal"});
        return command;
    }

    // Names in a folder, hidden ones included.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::map<std::string, std::string> CameraFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& name : Names(m_program / "asc"))
            files[name] = ReadBytes(m_program / ("asc/" + name));
        return files;
    }

    test::TempFolder m_program;
    test::TempFolder m_config;
};

struct SignalCase
{
    const char* name;
    std::vector<std::string> command;
    std::string target; // relative to the program folder; empty for an import
    long pauseAfter;
};

const std::vector<SignalCase>& SignalCases()
{
    static const std::vector<SignalCase> cases = {
        {"Replace", {"export", "--replace", "--no-results-file"}, "txt/SpeedCamText.txt", 12},
        {"SaveAs",
         {"export", "--save-as", "@out/chosen.txt", "--no-results-file"},
         "out/chosen.txt",
         12},
        {"Append",
         {"export", "--append", "@txt/SpeedCamText.txt", "--no-results-file"},
         "txt/SpeedCamText.txt",
         12},
        // Inside the second source file: the first one's camera file is complete, the second
        // one's is being written.
        {"ImportOv2", {"import", "ov2"}, "", 40},
        {"ImportTxt", {"import", "txt"}, "", 20000},
    };
    return cases;
}

TEST_F(CliSignalTest, EachStopSignalEndsARunAsAFailureDoesAndThenTheProgram)
{
    // What complete imports give, to compare what an interrupted one leaves. Taken when the
    // imports' turn comes: an import replaces the camera files the exports read.
    std::map<std::string, std::map<std::string, std::string>> complete;
    for (const SignalCase& c : SignalCases()) {
        if (c.target.empty() && !complete.count(c.command[1])) {
            Child full(Arguments(c.command), m_config.Path(), 0);
            const int status = full.Wait();
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << full.Err();
            complete[c.command[1]] = CameraFiles();
        }
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(testing::Message() << c.name << ", signal " << signal);
            std::vector<std::string> command = c.command;
            for (auto& word : command) {
                if (word[0] == '@')
                    word = m_program / word.substr(1);
            }
            Child child(Arguments(command), m_config.Path(), c.pauseAfter);
            ASSERT_TRUE(child.WaitFor("paused")) << child.Err();
            // The pass has written: into a temporary file, or onto the end of the target (by
            // the writer's own thread, so it may take a moment).
            const bool written = Eventually([&] {
                if (c.target.empty())
                    return c.command[1] == "txt" || Names(m_program / "asc").size() > 1;
                const auto names = Names(fs::path(m_program / c.target).parent_path());
                return names.size() > 1 ||
                       ReadBytes(m_program / c.target).size() > std::strlen(kOldTarget);
            });
            EXPECT_TRUE(written);
            child.Signal(signal);
            const int status = child.Wait();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                << "status " << status << "\n"
                << child.Err();
            if (!c.target.empty()) {
                EXPECT_NE(child.Err().find("left as it was"), std::string::npos) << child.Err();
                EXPECT_EQ(ReadBytes(m_program / c.target), kOldTarget);
                EXPECT_EQ(Names(fs::path(m_program / c.target).parent_path()),
                          std::vector<std::string>{fs::path(c.target).filename().string()});
            } else {
                // Only complete camera files, and at least the one finished before the pause.
                const auto& reference = complete[c.command[1]];
                const auto files = CameraFiles();
                for (const auto& [name, bytes] : files) {
                    ASSERT_TRUE(reference.count(name)) << "left behind: " << name;
                    EXPECT_EQ(bytes, reference.at(name)) << name;
                }
                if (c.command[1] == "ov2") {
                    EXPECT_EQ(files.size(), 1u);
                }
            }
        }
    }
}

TEST_F(CliSignalTest, ASecondExportOfATargetBeingWrittenWritesNothingAndSaysSo)
{
    const std::string target = m_program / "txt/SpeedCamText.txt";
    for (const char* mode : {"--append", "--save-as"}) {
        SCOPED_TRACE(mode);
        Child first(Arguments({"export", "--append", target, "--no-results-file"}), m_config.Path(),
                    12);
        ASSERT_TRUE(first.WaitFor("paused")) << first.Err();
        Child second(Arguments({"export", mode, target, "--no-results-file"}), m_config.Path(), 0);
        const int status = second.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << second.Err();
        EXPECT_NE(second.Err().find("another export is writing"), std::string::npos)
            << second.Err();
        EXPECT_EQ(second.Err().find("left as it was"), std::string::npos) << second.Err();
        first.Signal(SIGTERM);
        first.Wait();
        EXPECT_EQ(ReadBytes(target), kOldTarget);
    }
}

// Two collections saved to one file at the same moment: the file is one of the two results,
// whole, however the two runs meet.
TEST_F(CliSignalTest, TwoExportsToOneFileAtOnceGiveOneCompleteResult)
{
    test::TempFolder other;
    other.Write("Settings.ini", "[Type1]\r\nFixed_*.asc\r\n");
    std::string lines;
    for (int i = 0; i < 60000; ++i)
        lines += "7." + std::to_string(10000 + i) + ", 48.5, \"other\"\r\n";
    other.Write("asc/Fixed_Camera_090.asc", lines);
    const std::string target = m_program / "out/chosen.txt";
    std::vector<std::string> results;
    for (const std::string& folder : {m_program.Path(), other.Path()}) {
        Child alone({"--program-folder", folder, "--normal", "export", "--save-as", target,
                     "--no-results-file"},
                    m_config.Path(), 0);
        ASSERT_EQ(alone.Wait(), 0) << alone.Err();
        results.push_back(ReadBytes(target));
    }
    ASSERT_NE(results[0], results[1]);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Child a({"--program-folder", m_program.Path(), "--normal", "export", "--save-as", target,
                 "--no-results-file"},
                m_config.Path(), 0);
        Child b({"--program-folder", other.Path(), "--normal", "export", "--save-as", target,
                 "--no-results-file"},
                m_config.Path(), 0);
        a.Wait();
        b.Wait();
        const std::string bytes = ReadBytes(target);
        EXPECT_TRUE(bytes == results[0] || bytes == results[1]) << bytes.size() << " bytes";
        EXPECT_EQ(Names(m_program / "out"), std::vector<std::string>{"chosen.txt"});
    }
}

// A stop signal that comes once the export holds its signals for the commit (here: while it
// waits there) ends the run as the success it is: exit 0, the new file in place, "done" in the
// JSON, the results out. One that came before is covered above: the target as it was.
TEST_F(CliSignalTest, ASignalAfterTheCommitEndsTheRunAsTheSuccessItWas)
{
    const std::string target = m_program / "out/chosen.txt";
    const std::string json = m_program / "out/results.json";
    const std::vector<std::string> command = {"export", "--save-as", target, "--no-results-file"};
    {
        Child full(Arguments(command), m_config.Path(), 0);
        ASSERT_EQ(full.Wait(), 0) << full.Err();
    }
    const std::string complete = ReadBytes(target);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        m_program.Write("out/chosen.txt", kOldTarget);
        std::vector<std::string> withJson = command;
        withJson.insert(withJson.end(), {"--json", json});
        Child run(Arguments(withJson), m_config.Path(), 0, m_program / "out/table.txt", true);
        ASSERT_TRUE(run.WaitFor("committing")) << run.Err();
        run.Signal(signal);
        const int status = run.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << run.Err();
        EXPECT_EQ(ReadBytes(target), complete);
        EXPECT_NE(ReadBytes(json).find("\"verdict\": \"done\""), std::string::npos);
        EXPECT_NE(ReadBytes(m_program / "out/table.txt").find("135000"), std::string::npos);
        fs::remove(m_program / "out/table.txt");
    }
}

// Standard input that does not end (a terminal nobody types at, a producer that hangs): a stop
// signal ends the wait for it at once, the run ends by that signal, and asc/ stays as it was.
// (The handlers restart an interrupted read, so a plain read waited for the end of input.)
TEST_F(CliSignalTest, AStopSignalEndsTheWaitForStandardInput)
{
    m_program.Write("asc/Old_Camera.asc", "4.5, 52.5, \"old\"\r\n");
    const auto before = CameraFiles();
    const std::string header = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
    for (const auto& command :
         {std::vector<std::string>{"import", "txt", "-"}, std::vector<std::string>{"add", "-"}}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(testing::Message() << command.front() << ", signal " << signal);
            int input[2];
            ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
            std::optional<int> status;
            {
                Child run(Arguments(command), m_config.Path(), 0, {}, false, input[0]);
                ASSERT_EQ(::write(input[1], header.data(), header.size()),
                          static_cast<ssize_t>(header.size()));
                // The child has taken the line and waits for more, the pipe held open here.
                int waiting = -1;
                EXPECT_TRUE(Eventually(
                    [&] { return ::ioctl(input[0], FIONREAD, &waiting) == 0 && waiting == 0; }));
                run.Signal(signal);
                status = run.WaitWithin20Seconds();
                EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
                    << (status ? "status " + std::to_string(*status) : "still waiting") << "\n"
                    << run.Err();
            }
            ::close(input[0]);
            ::close(input[1]);
            EXPECT_EQ(CameraFiles(), before);
        }
    }
}

// Results that cannot reach standard output (a full disk; here a private /dev/full) fail the
// run with the reason, as they fail cat.
TEST_F(CliSignalTest, ResultsToAFullStandardOutputFailTheRun)
{
    const std::string full = m_program / "full";
    if (!test::MakePrivateFull(full))
        GTEST_SKIP() << "private device nodes need root";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"classify"},
          std::vector<std::string>{"export", "--save-as", m_program / "out/new.txt",
                                   "--no-results-file"}}) {
        SCOPED_TRACE(command.front());
        Child run(Arguments(command), m_config.Path(), 0, full);
        const int status = run.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << run.Err();
        EXPECT_NE(run.Err().find("radarquill-cli: write error: No space left on device\n"),
                  std::string::npos)
            << run.Err();
    }
}

// kill -9 cannot be caught: an append builds its file beside the target, so the killed one
// leaves the target as it was, and the next append removes its temporary file.
TEST_F(CliSignalTest, AKilledAppendLeavesTheTargetAsItWas)
{
    const std::string target = m_program / "txt/SpeedCamText.txt";
    const std::vector<std::string> append = {"export", "--append", target, "--no-results-file"};
    {
        Child full(Arguments(append), m_config.Path(), 0);
        ASSERT_EQ(full.Wait(), 0) << full.Err();
    }
    const std::string appendedOnce = ReadBytes(target);
    ASSERT_GT(appendedOnce.size(), std::strlen(kOldTarget));
    m_program.Write("txt/SpeedCamText.txt", kOldTarget);

    Child killed(Arguments(append), m_config.Path(), 12);
    ASSERT_TRUE(killed.WaitFor("paused")) << killed.Err();
    killed.Signal(SIGKILL);
    killed.Wait();
    EXPECT_EQ(ReadBytes(target), kOldTarget);

    Child next(Arguments(append), m_config.Path(), 0);
    ASSERT_EQ(next.Wait(), 0) << next.Err();
    EXPECT_EQ(ReadBytes(target), appendedOnce);
    EXPECT_EQ(Names(m_program / "txt"), std::vector<std::string>{"SpeedCamText.txt"});
}

} // namespace
} // namespace rq
