// SPDX-License-Identifier: GPL-3.0-or-later
// The export pass on worker threads against the pass on the caller's thread alone: the same
// target bytes, counters, result and progress calls, however the files are sized and wherever
// a pass fails.
#include "export/ExportPass.h"

#include "ExportTestSupport.h"
#include "export/ExportWorkList.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace rq {
namespace {

// Camera lines of every kind the pass meets: common ones, names that give a type, directions,
// invalid and zero coordinates, comments, blanks, other field counts, LF and CR LF ends.
std::string CameraLines(std::mt19937& random, std::size_t count)
{
    const char* const names[] = {"\"Main Street\"",         "\"fixed camera A2\"", "\"Mobile\"",
                                 "\"red light, crossing\"", "\"section control\"", "\"\""};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned kind = random() % 16;
        if (kind == 0)
            text += "; a comment";
        else if (kind == 1)
            text += "   ";
        else if (kind == 2)
            text += "4.5, 52.0";
        else if (kind == 3)
            text += "0.000000, 0.000000, \"zero\"";
        else
            text += std::to_string(static_cast<int>(random() % 360) - 180) + "." +
                    std::to_string(random() % 100000) + ", " +
                    std::to_string(static_cast<int>(random() % 180) - 90) + "." +
                    std::to_string(random() % 100000) + ", " + names[random() % 6];
        if (kind >= 10)
            text += ", " + std::to_string(random() % 3) + ", " + std::to_string(random() % 360);
        text += random() % 4 == 0 ? "\n" : "\r\n";
    }
    return text;
}

struct PassOutcome
{
    ExportPassResult result;
    std::optional<std::string> target; // nothing: no target file
    ExportCounters counters;
    std::vector<std::string> txtFiles;
    std::vector<std::pair<int, int>> progress;
};

// Where two byte strings first differ, for a message that does not print megabytes.
std::string FirstDifference(const std::optional<std::string>& a,
                            const std::optional<std::string>& b)
{
    if (a.has_value() != b.has_value())
        return a ? "only the first has a target" : "only the second has a target";
    if (!a || *a == *b)
        return "";
    std::size_t i = 0;
    while (i < a->size() && i < b->size() && (*a)[i] == (*b)[i])
        ++i;
    return "first difference at byte " + std::to_string(i) + " of " + std::to_string(a->size()) +
           " / " + std::to_string(b->size());
}

class ExportPassWorkersTest : public test::ExportFixture
{
protected:
    // Adds a camera file to the work list (after BuildExportWorkList or in its place).
    void AddFile(int type, const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder.Write("asc/" + name + ".asc", bytes);
        m_state.exportWorkList.push_back(
            {path, type, std::to_string(10 + m_state.exportWorkList.size() % 7 * 10)});
    }

    // The pass with this many workers, the target first put back as it was.
    PassOutcome RunWith(int workers)
    {
        if (m_before)
            m_folder.Write("txt/SpeedCamText.txt", *m_before);
        else
            std::filesystem::remove(Target());
        m_options.workers = workers;
        PassOutcome outcome;
        const std::thread::id caller = std::this_thread::get_id();
        bool onCaller = true;
        outcome.result = RunDetailed(Target(), [&](const JobProgress& p) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            outcome.progress.emplace_back(p.done, p.total);
            if (m_slowProgress)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        });
        EXPECT_TRUE(onCaller) << "progress is reported on the caller's thread";
        if (FileExists(Target()))
            outcome.target = test::ReadBytes(Target());
        outcome.counters = m_state.exportCounters;
        outcome.txtFiles = ListFolderFiles(m_folder / "txt")->names;
        return outcome;
    }

    // The pass with several worker counts gives what the pass on this thread gives; returns
    // the latter.
    PassOutcome ExpectSameOnWorkers()
    {
        PassOutcome inTurn = RunWith(0);
        for (const int workers : {1, 2, 4, 7}) {
            SCOPED_TRACE(test::WorkersName(workers));
            const PassOutcome outcome = RunWith(workers);
            EXPECT_EQ(outcome.result.failure, inTurn.result.failure);
            EXPECT_TRUE(outcome.target == inTurn.target)
                << FirstDifference(outcome.target, inTurn.target);
            EXPECT_EQ(outcome.counters.filesProcessed, inTurn.counters.filesProcessed);
            EXPECT_EQ(outcome.counters.camerasExported, inTurn.counters.camerasExported);
            EXPECT_EQ(outcome.counters.camerasSkipped, inTurn.counters.camerasSkipped);
            EXPECT_EQ(outcome.txtFiles, inTurn.txtFiles);
            EXPECT_EQ(outcome.progress, inTurn.progress);
        }
        return inTurn;
    }

    std::optional<std::string> m_before;
    bool m_slowProgress = false;
    std::mt19937 m_random{11};
};

TEST_F(ExportPassWorkersTest, ManySmallFiles)
{
    for (int f = 0; f < 300; ++f) {
        std::string bytes = CameraLines(m_random, m_random() % 12);
        if (f % 7 == 0 && !bytes.empty())
            bytes.resize(bytes.size() - (bytes.back() == '\n' ? 1 : 0)); // no line end at the end
        AddFile(f % 5 + 1, "Cameras_" + std::to_string(f), bytes);
    }
    const PassOutcome inTurn = ExpectSameOnWorkers();
    ASSERT_TRUE(inTurn.result.Succeeded());
    EXPECT_EQ(inTurn.progress.size(), 300u);
    EXPECT_EQ(inTurn.progress.back(), (std::pair<int, int>{300, 300}));

    m_state.exportMode = ExportMode::AppendToFile;
    m_before = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,0,0,0"; // no line end at the end
    EXPECT_TRUE(ExpectSameOnWorkers().result.Succeeded());
}

// Output of many chunks: one file far larger than the others, in the middle and at either
// end, and files each larger than the chunks a file may hold before its worker waits.
TEST_F(ExportPassWorkersTest, LargeFilesAmongSmallOnes)
{
    AddFile(1, "Large_First", CameraLines(m_random, 40000));
    for (int f = 0; f < 30; ++f) {
        AddFile(f % 5 + 1, "Small_" + std::to_string(f), CameraLines(m_random, 20));
        if (f == 15)
            AddFile(3, "Huge_Middle", CameraLines(m_random, 120000));
    }
    for (int f = 0; f < 10; ++f)
        AddFile(f % 5 + 1, "Medium_" + std::to_string(f), CameraLines(m_random, 15000));
    AddFile(5, "Large_Last", CameraLines(m_random, 40000));
    EXPECT_TRUE(ExpectSameOnWorkers().result.Succeeded());
}

// A record longer than a chunk: a direction field of 200,000 bytes.
TEST_F(ExportPassWorkersTest, RecordLongerThanAChunk)
{
    for (int f = 0; f < 6; ++f) {
        std::string bytes = CameraLines(m_random, 3000);
        if (f == 2 || f == 5)
            bytes += "4.5, 52.0, \"long\", 1, " + std::string(200000, '7') + "\r\n" +
                     CameraLines(m_random, 10);
        AddFile(f % 5 + 1, "Cameras_" + std::to_string(f), bytes);
    }
    const PassOutcome inTurn = ExpectSameOnWorkers();
    ASSERT_TRUE(inTurn.result.Succeeded());
    ASSERT_TRUE(inTurn.target);
    // The third file: type 3, speed 30, DirType and Direction as they stand.
    EXPECT_NE(inTurn.target->find("\n4.5,52.0,3,30,1," + std::string(200000, '7') + "\r\n"),
              std::string::npos);
}

// A window that takes its time over each progress call: the workers run ahead meanwhile, and
// the output is the same.
TEST_F(ExportPassWorkersTest, SlowProgress)
{
    m_slowProgress = true;
    for (int f = 0; f < 40; ++f)
        AddFile(f % 5 + 1, "Cameras_" + std::to_string(f), CameraLines(m_random, 2000));
    EXPECT_TRUE(ExpectSameOnWorkers().result.Succeeded());
}

// A progress call that throws (a window closing, say) ends the pass there, on every path, and
// leaves the target as it was.
TEST_F(ExportPassWorkersTest, ProgressThatThrowsLeavesTheTarget)
{
    m_folder.Write("txt/SpeedCamText.txt", "the user's previous export\r\n");
    for (int f = 0; f < 40; ++f)
        AddFile(f % 5 + 1, "Cameras_" + std::to_string(f), CameraLines(m_random, 3000));
    for (const int workers : test::kWorkerCounts) {
        SCOPED_TRACE(test::WorkersName(workers));
        m_options.workers = workers;
        EXPECT_THROW(RunDetailed(Target(),
                                 [](const JobProgress& p) {
                                     if (p.done == 12)
                                         throw std::runtime_error("closed");
                                 }),
                     std::runtime_error);
        EXPECT_EQ(test::ReadBytes(Target()), "the user's previous export\r\n");
        EXPECT_EQ(ListFolderFiles(m_folder / "txt")->names,
                  std::vector<std::string>{"SpeedCamText.txt"});
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RQ_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RQ_TEST_SANITIZED 1
#endif

// The address space this process has mapped, in bytes (unused where the sanitizers skip the
// test that needs it).
[[maybe_unused]] std::size_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmSize:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// A system that gives no threads (here: too little address space left for a thread's stack):
// the pass asked for workers goes on without them, on the caller's thread alone, with the
// same output.
TEST_F(ExportPassWorkersTest, NoThreadsToBeHad)
{
#if defined(RQ_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizers' runtimes need more address space than the limit leaves";
#else
    for (int f = 0; f < 8; ++f)
        AddFile(f % 5 + 1, "Cameras_" + std::to_string(f), CameraLines(m_random, 3000));
    const PassOutcome inTurn = RunWith(0);
    ASSERT_TRUE(inTurn.result.Succeeded());
    const auto withoutThreads = [&] {
        // The child ends with _Exit, which runs no destructor: its own temporary folder (the
        // threadsafe style runs the test afresh in a new process) goes first, with room to
        // do it.
        rlimit before{};
        getrlimit(RLIMIT_AS, &before);
        const auto leave = [&](int status) {
            setrlimit(RLIMIT_AS, &before);
            std::error_code ec;
            std::filesystem::remove_all(m_folder.Path(), ec);
            std::_Exit(status);
        };
        // Room for the pass's buffers, not for a thread's stack: stacks of 64 MB, which the
        // stacks kept from the threads before cannot serve.
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 64u * 1024u * 1024u);
        const rlimit tight{MappedBytes() + 16u * 1024u * 1024u, RLIM_INFINITY};
        if (pthread_setattr_default_np(&attributes) != 0 || setrlimit(RLIMIT_AS, &tight) != 0)
            leave(4);
        try {
            std::thread([] {}).join();
            leave(3); // threads still to be had: the test shows nothing
        } catch (const std::system_error&) {
        }
        const PassOutcome outcome = RunWith(3);
        const bool same = outcome.result.Succeeded() && outcome.target == inTurn.target &&
                          outcome.counters.camerasExported == inTurn.counters.camerasExported &&
                          outcome.counters.camerasSkipped == inTurn.counters.camerasSkipped &&
                          outcome.progress == inTurn.progress;
        leave(same ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withoutThreads(), testing::ExitedWithCode(0), "");
#endif
}

enum class Breakage { Missing, Folder, Fifo, UnknownType, LineTooLong };

struct FailureCase
{
    const char* name;
    Breakage breakage;
    std::size_t at; // the file's place in the list of kFailureFiles
};

constexpr std::size_t kFailureFiles = 24;

// clang-format off
const FailureCase kFailureCases[] = {
    {"MissingFirst", Breakage::Missing, 0},
    {"MissingMiddle", Breakage::Missing, 11},
    {"MissingLast", Breakage::Missing, kFailureFiles - 1},
    {"FolderFirst", Breakage::Folder, 0},
    {"FolderMiddle", Breakage::Folder, 11},
    {"FolderLast", Breakage::Folder, kFailureFiles - 1},
    {"FifoMiddle", Breakage::Fifo, 11}, // which nothing writes to
    {"UnknownTypeFirst", Breakage::UnknownType, 0},
    {"UnknownTypeMiddle", Breakage::UnknownType, 11},
    {"UnknownTypeLast", Breakage::UnknownType, kFailureFiles - 1},
    {"LineTooLongMiddle", Breakage::LineTooLong, 11},
};
// clang-format on

class ExportPassWorkersFailureTest
    : public ExportPassWorkersTest,
      public testing::WithParamInterface<std::tuple<FailureCase, bool>>
{
};

// Everything of the files before the failing one, what the failing one counted before it
// failed, the same failure and path, and the target as it was.
TEST_P(ExportPassWorkersFailureTest, SameAsThePassInTurn)
{
    const auto& [c, append] = GetParam();
    if (append) {
        m_state.exportMode = ExportMode::AppendToFile;
        m_before = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,0,0,0\r\n";
    } else {
        m_before = "the user's previous export\r\n";
    }
    for (std::size_t f = 0; f < kFailureFiles; ++f) {
        std::string bytes = CameraLines(m_random, 2500);
        if (f == c.at && c.breakage == Breakage::LineTooLong)
            bytes += std::string(2 * TextReader::kMaxLineLength + 10, '1') + "\r\n" + bytes;
        AddFile(static_cast<int>(f % 5 + 1), "Cameras_" + std::to_string(f), bytes);
    }
    ExportWorkItem& broken = m_state.exportWorkList[c.at];
    if (c.breakage == Breakage::Missing) {
        std::filesystem::remove(broken.path);
    } else if (c.breakage == Breakage::Folder) {
        std::filesystem::remove(broken.path);
        std::filesystem::create_directory(broken.path);
    } else if (c.breakage == Breakage::Fifo) {
        std::filesystem::remove(broken.path);
        ASSERT_EQ(mkfifo(broken.path.c_str(), 0600), 0);
    } else if (c.breakage == Breakage::UnknownType) {
        broken.fileType = 6;
    }

    const PassOutcome inTurn = ExpectSameOnWorkers();
    EXPECT_EQ(inTurn.result.failure, (Failure{FailureKind::NotRead, broken.path}));
    EXPECT_TRUE(inTurn.target == m_before) << FirstDifference(inTurn.target, m_before);
    EXPECT_EQ(inTurn.txtFiles, std::vector<std::string>{"SpeedCamText.txt"});
    EXPECT_EQ(inTurn.progress.size(), c.at + 1);
    int processed = 0;
    for (const std::int32_t files : inTurn.counters.filesProcessed)
        processed += files;
    const bool opened = c.breakage == Breakage::LineTooLong;
    EXPECT_EQ(processed, static_cast<int>(c.at) + (opened ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Failures, ExportPassWorkersFailureTest,
                         testing::Combine(testing::ValuesIn(kFailureCases), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Append" : "_Replace");
                         });

} // namespace
} // namespace rq
