// SPDX-License-Identifier: GPL-3.0-or-later
// The export pass over files held in memory (the fuzz target's way in) against the pass over
// the same bytes on disk: the same target bytes, counters, report, result and progress, on the
// caller's thread, on workers of its own and on threads lent to one pass after another.
#include "export/ExportPass.h"

#include "ExportTestSupport.h"
#include "export/WorkerThreads.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace rq {
namespace {

// Runs the same export twice, over files on disk and over the same bytes in memory, and expects no
// visible difference. Each run is recorded as its result, the target's bytes and the progress
// calls, and one function compares two such records. The fixture writes a case's camera files to
// disk and fills the work list directly; the disk run puts the target back to its starting state
// before every pass, and the memory run checks that the target on disk isn't touched. The
// parameter table at the end gives the modes, layouts, earlier targets and file sets.
struct PassSeen
{
    ExportPassResult result;
    std::optional<std::string> target; // nothing: no target file
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
};

// Takes the disk run as the standard. It compares the target's presence as well as its bytes, so a
// missing file and an empty one count as different.
void ExpectSame(const PassSeen& memory, const PassSeen& disk)
{
    EXPECT_EQ(memory.result.failure, disk.result.failure);
    EXPECT_EQ(memory.target, disk.target);
    const ExportCounters& m = memory.result.counters;
    const ExportCounters& d = disk.result.counters;
    EXPECT_EQ(m.filesProcessed, d.filesProcessed);
    EXPECT_EQ(m.camerasExported, d.camerasExported);
    EXPECT_EQ(m.camerasSkipped, d.camerasSkipped);
    EXPECT_EQ(m.camerasLeftOut, d.camerasLeftOut);
    EXPECT_EQ(memory.result.report.Totals(), disk.result.report.Totals());
    // Must hold before the loop, which reads both reports up to the disk run's count. When it
    // fails, this function returns at once and the progress isn't compared.
    ASSERT_EQ(memory.result.report.KeptCount(), disk.result.report.KeptCount());
    for (std::size_t i = 0; i < disk.result.report.KeptCount(); ++i) {
        const PassReportEntryView a = memory.result.report.EntryAt(i);
        const PassReportEntryView b = disk.result.report.EntryAt(i);
        EXPECT_TRUE(a.file == b.file && a.line == b.line && a.reason == b.reason &&
                    a.text == b.text)
            << "entry " << i << ": " << a.file << ":" << a.line << " " << a.reason << " / "
            << b.file << ":" << b.line << " " << b.reason;
    }
    // The whole sequence of calls has to match, not just the last one, so both passes must report
    // the same steps in the same order.
    EXPECT_EQ(memory.progress, disk.progress);
}

// Camera lines of the kinds the pass treats apart: common ones, names that give a type,
// directions, invalid and zero coordinates, comments, blanks, other field counts, LF and CR LF.
std::string CameraLines(std::mt19937& random, std::size_t count)
{
    // Drawn with equal chance, so long texts hold all kinds many times over, while a file of a few
    // lines holds only some of them.
    const char* const lines[] = {"4.89012, 52.37310, \"Main Street\"",
                                 "-0.1, 51.5, \"fixed camera A2\", 1, 90",
                                 "  13.4, 52.5 , \"red light, crossing\"",
                                 "2.35, 48.85, \"section control\", 2, 180",
                                 "; a comment",
                                 "   ",
                                 "4.5, 52.0",
                                 "0.000000, 0.000000, \"zero\"",
                                 "181.0, 52.0, \"off the map\"",
                                 "7.1, 50.7, \"mobile\", 1, 2, 3",
                                 "9.9, 53.5, \"\"\"quoted\"\"\", 0, 45"};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += lines[random() % std::size(lines)];
        text += random() % 4 == 0 ? "\n" : "\r\n";
    }
    return text;
}

struct MemoryCase
{
    // Also the last part of the test's name, so it has to be unique and made of characters
    // GoogleTest allows there.
    const char* name;
    int sourceStructure;
    ExportMode mode;
    ExportLayout layout;
    // Nothing means there is no target file, while an empty string means one that exists with no
    // bytes; AppendToEmpty needs the second.
    std::optional<std::string> before; // the target before the pass
    // Must not be empty, because the failure test removes the last one.
    std::vector<std::string> files;
};

// GoogleTest finds this by the parameter's type and prints the case's name instead of a dump of
// the object's bytes.
void PrintTo(const MemoryCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExportPassInMemoryTest : public test::ExportFixture,
                               public testing::WithParamInterface<MemoryCase>
{
protected:
    void SetUp() override
    {
        const MemoryCase& c = GetParam();
        UseSettings(test::ExportSettings(c.sourceStructure));
        m_state.exportMode = c.mode;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string path =
                m_folder.Write("asc/Cameras_" + std::to_string(i) + ".asc", c.files[i]);
            // Types go round 1 to 5 and speeds 30 to 60: file 0 gets type 1 and "30", file 6 gets
            // type 2 and "50". The order is that of c.files, which the files in memory must
            // follow.
            m_state.exportWorkList.push_back(
                {path, static_cast<int>(i % 5) + 1, std::to_string(30 + 10 * (i % 4))});
        }
    }

    static ExportPassOptions Options(int workers, const MemoryCase& c)
    {
        ExportPassOptions options;
        options.workers = workers;
        options.layout = c.layout;
        return options;
    }

    PassSeen RunOnDisk(ExportPassOptions options)
    {
        const MemoryCase& c = GetParam();
        // An earlier pass may have left its output here, so the target is written anew or removed
        // before each run. An append would otherwise add to the last run's result.
        if (c.before)
            m_folder.Write("txt/SpeedCamText.txt", *c.before);
        else
            std::filesystem::remove(Target());
        PassSeen seen;
        seen.result = RunExportPass(
            MakeExportRequest(m_state, Target(), std::move(options)), {},
            [&](const JobProgress& p) { seen.progress.emplace_back(p.done, p.total); });
        if (FileExists(Target()))
            seen.target = test::ReadBytes(Target());
        return seen;
    }

    // The same pass with every file in memory; `files` leaves out the last camera files.
    PassSeen RunInMemory(ExportPassOptions options, std::size_t leaveOutFiles = 0)
    {
        const MemoryCase& c = GetParam();
        // Shared with the options that go into the pass, so the target can still be read here
        // after the pass has ended.
        auto memory = std::make_shared<ExportFilesInMemory>();
        // Adding on the left avoids an unsigned subtraction that could wrap. With 7 files and 1
        // left out, indexes 0 to 5 are copied, and the work list still names all 7.
        for (std::size_t i = 0; i + leaveOutFiles < c.files.size(); ++i)
            memory->cameraFiles.push_back(c.files[i]);
        // Memory has no way to say "no file", so a missing target starts as empty text; the
        // condition after the pass brings the difference back.
        memory->target = c.before.value_or("");
        options.inMemory = memory;
        // Taken before the pass, so the check at the end notices a target that was created,
        // changed or removed on disk.
        const std::optional<std::string> onDisk =
            FileExists(Target()) ? std::optional(test::ReadBytes(Target())) : std::nullopt;
        PassSeen seen;
        seen.result = RunExportPass(
            MakeExportRequest(m_state, Target(), std::move(options)), {},
            [&](const JobProgress& p) { seen.progress.emplace_back(p.done, p.total); });
        // A pass that wrote nothing leaves the target as it was, which on disk may be none.
        if (seen.result.Succeeded() || c.before)
            seen.target = memory->target;
        EXPECT_EQ(FileExists(Target()) ? std::optional(test::ReadBytes(Target())) : std::nullopt,
                  onDisk)
            << "nothing is written to disk";
        return seen;
    }
};

TEST_P(ExportPassInMemoryTest, SameAsOnDisk)
{
    const MemoryCase& c = GetParam();
    // Made once, outside the loop, so the same threads serve one pass after another and anything a
    // pass left behind in them would show in the next.
    const auto lent = std::make_shared<WorkerThreads>(3);
    const auto fewer = std::make_shared<WorkerThreads>(1);
    for (const int workers : test::kWorkerCounts) {
        SCOPED_TRACE(test::WorkersName(workers));
        // Runs on threads of its own and is the standard for all the runs below with this worker
        // count.
        const PassSeen disk = RunOnDisk(Options(workers, c));
        ASSERT_TRUE(disk.result.Succeeded());
        {
            SCOPED_TRACE("own threads");
            ExpectSame(RunInMemory(Options(workers, c)), disk);
        }
        for (const auto& threads : {lent, fewer}) {
            SCOPED_TRACE("threads lent: " + std::to_string(threads->Size()));
            ExportPassOptions options = Options(workers, c);
            options.threads = threads;
            // Passes a copy, because the disk run below still needs the options; that one is their
            // last use and may move them.
            ExpectSame(RunInMemory(options), disk);
            // Lent threads are on disk as they are in memory.
            ExpectSame(RunOnDisk(std::move(options)), disk);
        }
    }
}

// A camera file that cannot be read, and a stop at the last moment: the same failure, and
// the target as it was.
TEST_P(ExportPassInMemoryTest, SameFailures)
{
    const MemoryCase& c = GetParam();
    const auto lent = std::make_shared<WorkerThreads>(3);
    for (const int workers : test::kWorkerCounts) {
        SCOPED_TRACE(test::WorkersName(workers));
        ExportPassOptions stopped = Options(workers, c);
        // Refuses when the pass asks for the last time, which has to end it as Stopped with the
        // old target still in place.
        stopped.lastChance = [] { return false; };
        const PassSeen disk = RunOnDisk(stopped);
        EXPECT_TRUE(disk.result.Failed(FailureKind::Stopped));
        EXPECT_EQ(disk.target, c.before);
        ExpectSame(RunInMemory(stopped), disk);

        // Only the file goes, and its work list entry stays, so the pass meets the gap while
        // reading. In the small sets this last file is the empty one: empty is fine, missing is a
        // failure.
        std::filesystem::remove(m_state.exportWorkList.back().path);
        // Fresh options without lastChance, so the missing file is the only reason to fail.
        ExportPassOptions options = Options(workers, c);
        options.threads = lent;
        const PassSeen missing = RunOnDisk(options);
        EXPECT_EQ(missing.result.failure,
                  (Failure{FailureKind::NotRead, m_state.exportWorkList.back().path}));
        EXPECT_EQ(missing.target, c.before);
        // One file fewer in memory stands for the file removed from disk, and the failure must
        // name the same path.
        ExpectSame(RunInMemory(options, 1), missing);
        // Puts the file back, since the next worker count begins with a disk run that must get as
        // far as lastChance.
        m_folder.Write("asc/Cameras_" + std::to_string(c.files.size() - 1) + ".asc",
                       c.files.back());
    }
}

std::vector<std::string> LargeFiles()
{
    // One generator serves all three calls, and a braced list is evaluated from left to right, so
    // the fixed seed gives the same files each time.
    std::mt19937 random(7);
    // Each far larger than the readers' chunk, so that blocks end inside the files.
    return {CameraLines(random, 9000), CameraLines(random, 20), CameraLines(random, 12000)};
}

std::vector<std::string> SmallFiles()
{
    std::mt19937 random(3);
    std::vector<std::string> files;
    // Files of 1 to 9 lines. The count is drawn before the lines are, so changing either changes
    // all the files after it.
    for (int i = 0; i < 7; ++i)
        files.push_back(CameraLines(random, 1 + random() % 9));
    // These edits go by index and come after the drawing, so they don't disturb the random
    // sequence.
    files[2] = "\xEF\xBB\xBF" + files[2];               // a byte-order mark
    files[4] += "1.5, 2.5, \"no line end\"";            // a last line without one
    files[5] += "1.5, 2.5, \"carriage return last\"\r"; // a CR and no LF
    files[6].clear();                                   // nothing at all
    return files;
}

// A complete target with one camera. The case that uses it replaces the file in another layout, so
// nothing of this text may remain.
const std::string kPlain = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,50,0,0\r\n";

// The append cases differ in how the old target ends or numbers its lines: no line end, a lone CR,
// no bytes at all, or an IDX of 20 digits, which is above 18446744073709551615, the largest
// unsigned 64-bit number, followed by a small one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportPassInMemoryTest,
    testing::Values(
        MemoryCase{"ReplaceMissing", 2, ExportMode::ReplaceFile, ExportLayout::Plain, std::nullopt,
                   SmallFiles()},
        MemoryCase{"ReplaceExistingIdx", 3, ExportMode::ReplaceFile, ExportLayout::Idx, kPlain,
                   SmallFiles()},
        MemoryCase{"SaveAsUnreadSettings", 0, ExportMode::SaveFileAs, ExportLayout::Plain,
                   std::nullopt, SmallFiles()},
        MemoryCase{"AppendWithoutLastLineEnd", 1, ExportMode::AppendToFile, ExportLayout::Plain,
                   "x,y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,50,0,0", SmallFiles()},
        MemoryCase{"AppendEndingInCr", 2, ExportMode::AppendToFile, ExportLayout::Plain,
                   "X,Y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,50,0,0\r", SmallFiles()},
        MemoryCase{"AppendToIdxPastSixtyFourBits", 2, ExportMode::AppendToFile, ExportLayout::Plain,
                   "IDX,X,Y,TYPE,SPEED,DirType,Direction\r\n"
                   "99999999999999999999,1.5,2.5,1,50,0,0\r\n7,1.5,2.5,1,50,0,0\r\n",
                   SmallFiles()},
        MemoryCase{"AppendToEmpty", 2, ExportMode::AppendToFile, ExportLayout::Plain, std::string(),
                   SmallFiles()},
        MemoryCase{"LargeFiles", 2, ExportMode::ReplaceFile, ExportLayout::Plain, std::nullopt,
                   LargeFiles()}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

} // namespace
} // namespace rq
