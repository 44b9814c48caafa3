// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportPass.h"

#include "ExportTestSupport.h"
#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "export/ExportSkipReport.h"
#include "export/ExportWorkList.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "support/ReferenceExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <tuple>
#include <utility>

#include <unistd.h>
#include <vector>

namespace rq {
namespace {

// Runs the export pass over camera files written to a test folder and compares the target's bytes,
// the counters, the progress calls and the report of passed-over lines with what is expected. Most
// tests take one path: AddCameraFile puts files in place, BuildExportWorkList turns them into the
// work list in m_state, and Run or RunDetailed writes the target. The list must therefore be built
// after the files are added and before the pass starts. Fixture constructors set the worker count,
// so the same expected bytes have to come out however the work is shared. The random test takes
// its expected result from a separate reference export.
constexpr const char* kHeader = "X,Y,TYPE,SPEED,DirType,Direction";

// Noted: in the report of lines passed over, but in no counter (a camera at 0,0).
enum class Reaches { Nothing, Exported, Skipped, Noted };

// One row of the table: a single camera line, the settings it is read under and what must become
// of it.
struct LineCase
{
    // Becomes part of the googletest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string line;
    // The type the file is added under. Its filesProcessed counter goes to 1 whatever becomes of
    // the line.
    int fileType;
    // Decides how fields four and five are read: 2 takes DirType then Direction, 3 takes them the
    // other way round, and 1 writes 0,0 in their place. With 0 the test uses default-constructed
    // settings instead.
    int sourceStructure;
    Reaches reaches;
    // Differs from fileType when the camera's name matches a type search text: "Amsterdam Red
    // Light" in a type 5 file counts under 3. Rows that move no counter hold 0.
    int countedType; // the type whose counter moves
    // The record without its line end. It is empty for every row that is not Exported, and the
    // test then expects the header alone.
    std::string record;
};

// Which counter a line reaches, and the record it gives. Every camera file is named
// Cameras_50, so SPEED is 50 throughout.
// clang-format off
const LineCase kLineCases[] = {
    {"EmptyLine", "", 1, 2, Reaches::Nothing, 0, ""},
    {"BlanksOnly", "     ", 1, 2, Reaches::Nothing, 0, ""},
    {"Comment", "; 4.5, 52.0, \"n\"", 1, 2, Reaches::Nothing, 0, ""},
    {"CommentAfterBlanks", "   # 4.5, 52.0, \"n\"", 1, 2, Reaches::Nothing, 0, ""},
    {"QuotedFirstFieldIsComment", "\"n\", 4.5, 52.0", 1, 2, Reaches::Nothing, 0, ""},
    {"OneField", "4.5", 1, 2, Reaches::Nothing, 0, ""},
    {"NotWellFormedWithOneField", "4.5, 52a\"b, \"n\"", 1, 2, Reaches::Nothing, 0, ""},
    {"TwoFields", "4.5, 52.0", 2, 2, Reaches::Skipped, 2, ""},
    {"FourFieldsFromTrailingComma", "4.5, 52.0, \"n\",", 3, 2, Reaches::Skipped, 3, ""},
    {"SixFields", "4.5, 52.0, \"n\", 1, 90, 7", 1, 2, Reaches::Skipped, 1, ""},
    {"ElevenFields", "4.5,52.0,\"n\",1,2,3,4,5,6,7,8", 1, 2, Reaches::Skipped, 1, ""},
    {"NotWellFormedWithTwoFields", "4.5, 52.0, \"unterminated", 4, 2, Reaches::Skipped, 4, ""},
    {"SkippedFieldCountKeepsFileType", "4.5, 52.0, \"mobile\",", 1, 2, Reaches::Skipped, 1, ""},
    {"ThreeFields", "  12.34567 ,  51.23456 ,  \"Main Street\"  ", 1, 2, Reaches::Exported, 1, "12.34567,51.23456,1,50,0,0"},
    {"ThreeFieldsIgnoreLayout", "4.5, 52.0, \"n\"", 1, 3, Reaches::Exported, 1, "4.5,52.0,1,50,0,0"},
    {"FiveFieldsDirTypeFirst", "4.5, 52.0, \"n\", 1, 90", 1, 2, Reaches::Exported, 1, "4.5,52.0,1,50,1,90"},
    {"FiveFieldsDirectionFirst", "4.5, 52.0, \"n\", 90, 1", 1, 3, Reaches::Exported, 1, "4.5,52.0,1,50,1,90"},
    {"FiveFieldsPlainLayout", "4.5, 52.0, \"n\", 1, 90", 1, 1, Reaches::Exported, 1, "4.5,52.0,1,50,0,0"},
    {"FiveFieldsNoSettingsLayout", "4.5, 52.0, \"n\", 1, 90", 1, 0, Reaches::Exported, 1, "4.5,52.0,1,50,0,0"},
    {"CoordinatesNeverReformatted", "4.500000, 52.0, \"n\"", 2, 2, Reaches::Exported, 2, "4.500000,52.0,2,50,0,0"},
    {"QuotedDirectionCopied", "4.5, 52.0, \"n\", \"1\", 90", 1, 2, Reaches::Exported, 1, "4.5,52.0,1,50,\"1\",90"},
    {"QuotedDirectionWithComma", "4.5, 52.0, \"n\", \"1,5\", 90", 1, 2, Reaches::Skipped, 1, ""},
    {"QuotedDirectionWithCommaUnused", "4.5, 52.0, \"n\", \"1,5\", 90", 1, 1, Reaches::Exported, 1, "4.5,52.0,1,50,0,0"},
    {"CarriageReturnInDirection", "4.5, 52.0, \"n\", 1\r, 90", 1, 2, Reaches::Skipped, 1, ""},
    {"CarriageReturnBeforeLineEnd", "4.5, 52.0, \"n\", 1, 90\r", 1, 3, Reaches::Skipped, 1, ""},
    {"CarriageReturnInUnusedDirection", "4.5, 52.0, \"n\", 1, 90\r", 1, 1, Reaches::Exported, 1, "4.5,52.0,1,50,0,0"},
    {"NoDecimalPoint", "5, 52, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"OutOfRange", "181.0, 52.0, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"ZeroCoordinatesDropped", "0.000000, 0.000000, \"n\"", 1, 2, Reaches::Noted, 0, ""},
    {"ZeroTextAnywhereDropped", "10.05, 0.0, \"n\"", 1, 2, Reaches::Noted, 0, ""},
    {"ZeroLatitudeSkipped", "5.5, 0.0, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"NameGivesType", "4.5, 52.0, \"Amsterdam Red Light\", 1, 0", 5, 2, Reaches::Exported, 3, "4.5,52.0,3,50,1,0"},
    {"LowestNameTypeWins", "4.5, 52.0, \"Section Control red speed\"", 5, 2, Reaches::Exported, 2, "4.5,52.0,2,50,0,0"},
    {"InvalidCoordinatesCountUnderNameType", "500.0, 52.0, \"Mobile\"", 1, 2, Reaches::Skipped, 5, ""},
    {"QuotedCoordinate", "4.5, \"52.0\", \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"TwoPointsSkipped", "4.5.5, 52.0, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"PointWithoutDigitsSkipped", "-., 52.0, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"LimitsIncluded", "-180.000, 90.0, \"n\"", 1, 2, Reaches::Exported, 1, "-180.000,90.0,1,50,0,0"},
    {"JustPastTheLimit", "4.5, -90.00001, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
    {"CoordinatesPastByte32", "                              4.5,   52.0, \"n\", 1, 2", 1, 2, Reaches::Exported, 1, "4.5,52.0,1,50,1,2"},
    {"EmptyDirectionCopied", "4.5, 52.0, \"n\", , 9", 1, 2, Reaches::Exported, 1, "4.5,52.0,1,50,,9"},
    {"LongDirectionCopied", "4.5, 52.0, \"n\", 12345678901234567, 9", 1, 3, Reaches::Exported, 1, "4.5,52.0,1,50,9,12345678901234567"},
    {"EmptyX", ", 52.0, \"n\"", 1, 2, Reaches::Skipped, 1, ""},
};
// clang-format on

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each line on the caller's thread and on a worker thread.
class CounterTableTest : public test::ExportFixture,
                         public testing::WithParamInterface<std::tuple<LineCase, int>>
{
protected:
    CounterTableTest() { m_options.workers = std::get<1>(GetParam()); }
};

// Exports a file holding the row's line and checks all three results: the target's bytes, the
// counters and the report entry.
TEST_P(CounterTableTest, LineReachesItsCounter)
{
    const LineCase& c = std::get<0>(GetParam());
    UseSettings(test::ExportSettings(c.sourceStructure));
    if (c.sourceStructure == 0) // nothing read: SourceStructure 0, no type search texts
        m_state.settings = std::make_shared<const cSettingsClass>();
    AddCameraFile(c.fileType, "Cameras_50", test::CrLfLines({"; header", "", c.line}));
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));

    const std::string expectedFile =
        c.record.empty() ? test::CrLfLines({kHeader}) : test::CrLfLines({kHeader, c.record});
    EXPECT_EQ(test::ReadBytes(Target()), expectedFile);
    // Starts from all zeros and sets only the counters that should move. Whole arrays are compared
    // below, so a camera counted under the wrong type fails as surely as one not counted.
    ExportCounters expected;
    expected.filesProcessed[static_cast<std::size_t>(c.fileType)] = 1;
    if (c.reaches == Reaches::Exported)
        expected.camerasExported[static_cast<std::size_t>(c.countedType)] = 1;
    if (c.reaches == Reaches::Skipped)
        expected.camerasSkipped[static_cast<std::size_t>(c.countedType)] = 1;
    EXPECT_EQ(m_state.exportCounters.filesProcessed, expected.filesProcessed);
    EXPECT_EQ(m_state.exportCounters.camerasExported, expected.camerasExported);
    EXPECT_EQ(m_state.exportCounters.camerasSkipped, expected.camerasSkipped);
    // Every skipped line and every camera at 0,0, and only those, is in the report, with its
    // place and its text.
    const auto& entries = m_state.exportReport.Entries();
    // A Noted line moves no counter, so the report is the only place where it can be seen.
    const bool reported = c.reaches == Reaches::Skipped || c.reaches == Reaches::Noted;
    ASSERT_EQ(entries.size(), reported ? 1u : 0u);
    if (!entries.empty()) {
        EXPECT_EQ(entries[0].file, m_state.exportWorkList[0].path);
        EXPECT_EQ(entries[0].line, 3u);
        EXPECT_EQ(entries[0].text, c.line);
        // A camera at 0,0 must carry exactly its own reason. A skipped line must carry some other
        // reason that is not empty, so the two kinds cannot be mixed up in the report.
        if (c.reaches == Reaches::Noted)
            EXPECT_EQ(entries[0].reason, kZeroCoordinatesReason);
        else
            EXPECT_FALSE(entries[0].reason.empty() || entries[0].reason == kZeroCoordinatesReason);
    }
}

// Each row runs twice, with 0 workers and with 1.
INSTANTIATE_TEST_SUITE_P(Lines, CounterTableTest,
                         testing::Combine(testing::ValuesIn(kLineCases), testing::Values(0, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    test::WorkersName(std::get<1>(info.param));
                         });

class ExportPassTest : public test::ExportFixture, public testing::WithParamInterface<int>
{
protected:
    ExportPassTest() { m_options.workers = GetParam(); }
};

// Covers the tests below as well, since googletest expands the suite when the program starts and
// not at this line.
INSTANTIATE_TEST_SUITE_P(Workers, ExportPassTest, testing::ValuesIn(test::kWorkerCounts),
                         [](const auto& info) { return test::WorkersName(info.param); });

// The type 3 file is added first but its records come last, because the work list orders files by
// type. SPEED comes from the file name: "_120" gives 120 and "_000" gives 0.
TEST_P(ExportPassTest, FilesInWorkListOrderWithTheirSpeeds)
{
    AddCameraFile(3, "RedLight_Camera_000", "1.5, 50.5, \"a\"\n2.5, 50.5, \"b\"\n");
    AddCameraFile(1, "UK_Cameras_30mph", "; only a header\r\n\r\n");
    // The last line must still become a full record ending in CR LF, although the end of the file
    // closes it and no line end does.
    AddCameraFile(1, "Fixed_Camera_120", "3.5, 50.5, \"c\", 2, 180"); // no line end at the end
    ASSERT_TRUE(BuildExportWorkList(m_state));
    std::vector<std::pair<int, int>> progress;
    ASSERT_TRUE(
        Run(Target(), [&](const JobProgress& p) { progress.emplace_back(p.done, p.total); }));
    EXPECT_EQ(test::ReadBytes(Target()), test::CrLfLines({kHeader, "3.5,50.5,1,120,2,180",
                                                          "1.5,50.5,3,0,0,0", "2.5,50.5,3,0,0,0"}));
    // Progress comes once for each file, counting from 1, and the file with nothing but a comment
    // has its turn too.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // Two type 1 files are processed but only one holds a camera, so this count and
    // camerasExported differ.
    EXPECT_EQ(m_state.exportCounters.filesProcessed[1], 2);
    EXPECT_EQ(m_state.exportCounters.filesProcessed[3], 1);
    EXPECT_EQ(m_state.exportCounters.camerasExported[1], 1);
    EXPECT_EQ(m_state.exportCounters.camerasExported[3], 2);
}

// The literal with the mark is split in two because a hex escape takes in every hex digit after
// it: joined up, the 4 of "4.5" would become part of the last escape.
TEST_P(ExportPassTest, ByteOrderMarkBeforeTheFirstRecordIsPassedOver)
{
    // Before the mend the first X read "\xEF\xBB\xBF4.5" and the camera was skipped.
    AddCameraFile(1, "Cameras_50",
                  "\xEF\xBB\xBF"
                  "4.5, 52.0, \"n\"\r\n5.5, 53.0, \"m\"\r\n");
    // A file without the mark must keep its first bytes, so the mark may be passed over only where
    // it is present.
    AddCameraFile(2, "Other_30", "4.5, 52.0, \"n\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(
        test::ReadBytes(Target()),
        test::CrLfLines({kHeader, "4.5,52.0,1,50,0,0", "5.5,53.0,1,50,0,0", "4.5,52.0,2,30,0,0"}));
    EXPECT_EQ(m_state.exportCounters.camerasSkipped[1], 0);
}

// The line "bad" has one field and gives no record, so it uses up no index: the first file takes 0
// and 1, and the second goes on with 2.
TEST_P(ExportPassTest, IdxLayoutRunsOneIndexAcrossEveryFile)
{
    AddCameraFile(1, "Cameras_50", "4.5, 52.0, \"n\"\r\nbad\r\n5.5, 53.0, \"m\"\r\n");
    AddCameraFile(2, "Other_30", "6.5, 54.0, \"n\", 1, 90\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    m_options.layout = ExportLayout::Idx;
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()),
              test::CrLfLines({"IDX,X,Y,TYPE,SPEED,DirType,Direction", "0,4.5,52.0,1,50,0,0",
                               "1,5.5,53.0,1,50,0,0", "2,6.5,54.0,2,30,1,90"}));
    // The setting gives the same; appending to that file goes on from its largest index.
    UseSettings(test::ExportSettings(2) + "ExportLayout=IDX\r\n");
    // Clears the explicit layout so that the ExportLayout setting decides. Left set, the option
    // would give the same bytes and the setting would go untested.
    m_options.layout.reset();
    ASSERT_TRUE(Run(Target()));
    const std::string idx = test::ReadBytes(Target());
    // The file now ends at index 2, so the appended records must start at 3 and no second header
    // may appear.
    m_state.exportMode = ExportMode::AppendToFile;
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()),
              idx + test::CrLfLines(
                        {"3,4.5,52.0,1,50,0,0", "4,5.5,53.0,1,50,0,0", "5,6.5,54.0,2,30,1,90"}));
}

// The file holds a comment and an empty line only. The target is still created with its header,
// and the file still counts as processed.
TEST_P(ExportPassTest, NothingAcceptedGivesTheHeaderAlone)
{
    AddCameraFile(2, "RedSpeed_080", "; Generic Ascii file created by Radarquill.\r\n\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()), std::string(kHeader) + "\r\n");
    EXPECT_EQ(m_state.exportCounters.filesProcessed[2], 1);
}

// Runs the pass twice on the same state. If the counters were carried over, each would read 2. The
// second line has two fields, so camerasSkipped is covered as well.
TEST_P(ExportPassTest, CountersStartFromZero)
{
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n4.5, 52.0\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(m_state.exportCounters.filesProcessed[1], 1);
    EXPECT_EQ(m_state.exportCounters.camerasExported[1], 1);
    EXPECT_EQ(m_state.exportCounters.camerasSkipped[1], 1);
}

// The two commas in a row make an empty search text, which is contained in every name. If it took
// part in matching, "Main Street" would become type 1; it has to keep the file's type 3.
// "Flitspaal" does become type 1, which also shows that matching ignores case.
TEST_P(ExportPassTest, EmptyTypeSearchTextClaimsNoCamera)
{
    UseSettings("[Fixed]\r\nfixed camera,,flitspaal\r\n[Settings]\r\nSourceStructure=2\r\n");
    AddCameraFile(3, "RedLight_050", "4.5, 52.0, \"Main Street\"\r\n4.5, 52.0, \"Flitspaal\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()),
              test::CrLfLines({kHeader, "4.5,52.0,3,50,0,0", "4.5,52.0,1,50,0,0"}));
}

// Without search texts the name "Mobile" leaves the camera at type 4, and the fields 1 and 90 are
// written as 0,0 because no layout is set. A plain "_100" still gives its speed, while "_30mph"
// gives 0.
TEST_P(ExportPassTest, WorksWithoutASettingsFile)
{
    m_state.settings = std::make_shared<const cSettingsClass>();
    AddCameraFile(4, "Section_Camera_100", "4.5, 52.0, \"Mobile\", 1, 90\r\n");
    AddCameraFile(5, "UK_Mobile_30mph", "5.5, 52.0, \"n\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()),
              test::CrLfLines({kHeader, "4.5,52.0,4,100,0,0", "5.5,52.0,5,0,0,0"}));
}

// The target's header is in lower case and its last record has no line end. The header must be
// accepted and kept as it stands, and the last record must get its line end first, or the new
// record would run on from it.
TEST_P(ExportPassTest, AppendWritesRecordsOnly)
{
    m_state.exportMode = ExportMode::AppendToFile;
    m_folder.Write("txt/SpeedCamText.txt", "x,y,type,speed,dirtype,direction\r\n1.5,2.5,1,0,0,0");
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()), test::CrLfLines({"x,y,type,speed,dirtype,direction",
                                                          "1.5,2.5,1,0,0,0", "4.5,52.0,1,50,0,0"}));
}

// The type 1 file comes first and is exported before the pass meets the absent one, so there is
// output to throw away when it fails.
TEST_P(ExportPassTest, FailedPassLeavesTheReplacedFile)
{
    m_folder.Write("txt/SpeedCamText.txt", "the user's previous export\r\n");
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n");
    AddCameraFile(2, "RedSpeed_050", "4.5, 52.0, \"n\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    // Removed only after the list is built, so the list still names the file and the pass itself
    // finds it gone.
    std::filesystem::remove(m_folder / "asc/RedSpeed_050.asc");

    const ExportPassResult result = RunDetailed(Target());
    // The failure names the camera file that could not be read, not the target.
    EXPECT_EQ(result.failure, (Failure{FailureKind::NotRead, m_folder / "asc/RedSpeed_050.asc"}));
    EXPECT_EQ(test::ReadBytes(Target()), "the user's previous export\r\n");
    // Nothing but the old target may be left in the folder, so a part-written file left behind
    // would fail here.
    EXPECT_EQ(ListFolderFiles(m_folder / "txt")->names,
              std::vector<std::string>{"SpeedCamText.txt"});
    // The counters keep what was reached.
    EXPECT_EQ(m_state.exportCounters.filesProcessed[1], 1);
    EXPECT_EQ(m_state.exportCounters.camerasExported[1], 1);
}

// A camera file cut while the pass reads it fails the pass at that file, naming it, and leaves
// the target as it was: before, its cut last line was exported as a record. In turn, where the
// read-ahead holds a few chunks only, so the cut lands where nothing has been read yet (the
// readers' own test holds the workers' TextReader to the same rule).
class ExportPassInTurnTest : public test::ExportFixture
{
protected:
    ExportPassInTurnTest() { m_options.workers = 0; }
};

TEST_F(ExportPassInTurnTest, ACameraFileCutWhileReadFailsThePassNamingIt)
{
    m_folder.Write("txt/SpeedCamText.txt", "the user's previous export\r\n");
    std::string lines;
    // Each line is 16 bytes, so the loop ends at exactly 4 MiB, or 262144 lines.
    while (lines.size() < 4u * 1024u * 1024u)
        lines += "4.5, 52.0, \"n\"\r\n";
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n");
    AddCameraFile(2, "RedSpeed_050", lines);
    ASSERT_TRUE(BuildExportWorkList(m_state));
    const std::string cut = m_folder / "asc/RedSpeed_050.asc";
    // Progress comes before a file is opened and the interruption test after each of its
    // blocks: the first test once the big file's progress came finds it open.
    bool bigFile = false;
    bool cutDone = false;
    // With 0 workers the callbacks run on the test's own thread, so plain bools captured by
    // reference are enough to pass word between them.
    m_options.interrupted = [&] {
        // The exchange marks the cut as done while testing it, so later calls do not truncate
        // again. The check of bigFile stands first, so cutDone stays false until the big file has
        // its turn.
        if (bigFile && !std::exchange(cutDone, true)) {
            // Half of 4194304 is 2097152, a whole number of 16-byte lines. The 7 bytes more leave
            // "4.5, 52" as the last line, so the cut falls inside a record and not between two.
            EXPECT_EQ(::truncate(cut.c_str(), static_cast<off_t>(lines.size() / 2 + 7)), 0);
        }
        // Never asks for a stop, so the failure checked below has to come from the read.
        return false;
    };
    // The type 1 file is number 1 in the list, which makes the big type 2 file number 2.
    const ExportPassResult result =
        RunDetailed(Target(), [&](const JobProgress& progress) { bigFile = progress.done == 2; });
    // Shows that the cut was really made, since without it the pass would have nothing to fail on.
    EXPECT_TRUE(cutDone);
    EXPECT_EQ(result.failure, (Failure{FailureKind::NotRead, cut}));
    EXPECT_EQ(test::ReadBytes(Target()), "the user's previous export\r\n");
}

TEST_P(ExportPassTest, FailedAppendLeavesTheFileAsItWas)
{
    m_state.exportMode = ExportMode::AppendToFile;
    // Has no line end after its last record, so a failed append must also take back the line end
    // it may have added before its own records.
    const std::string before = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,0,0,0";
    m_folder.Write("txt/SpeedCamText.txt", before);
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n");
    AddCameraFile(2, "RedSpeed_050", "");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    std::filesystem::remove(m_folder / "asc/RedSpeed_050.asc");
    EXPECT_FALSE(Run(Target()));
    EXPECT_EQ(test::ReadBytes(Target()), before);
}

// A stop signal reaches the pass through its interruption test: the pass ends as a failure
// does, at once, and neither a new nor an appended target keeps anything of it.
TEST_P(ExportPassTest, AnInterruptedPassLeavesTheTargetAsItWas)
{
    // Each line is 29 bytes, which makes about 1.16 million bytes a file. With three such files
    // the pass asks at least six times whether to stop, as the largest stopAt needs.
    std::string lines;
    for (int i = 0; i < 40000; ++i)
        lines += "4." + std::to_string(10000 + i) + ", 52.12345, \"camera\"\r\n";
    for (const char* name : {"Fixed_050", "Fixed_060", "Fixed_070"})
        AddCameraFile(1, name, lines);
    ASSERT_TRUE(BuildExportWorkList(m_state));
    const std::string before = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.5,2.5,1,0,0,0\r\n";
    for (const ExportMode mode : {ExportMode::ReplaceFile, ExportMode::AppendToFile}) {
        for (const int stopAt : {1, 3, 6}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << static_cast<int>(mode) << ", stop at test " << stopAt);
            // Written afresh each round, so one round's damage cannot hide in or spoil the next.
            m_folder.Write("txt/SpeedCamText.txt", before);
            m_state.exportMode = mode;
            int tests = 0;
            // Counts its calls and answers true from call number stopAt on. The counter is a plain
            // int, so the test relies on these calls not overlapping.
            m_options.interrupted = [&tests, stopAt] { return ++tests >= stopAt; };
            const ExportPassResult result = RunDetailed(Target());
            EXPECT_TRUE(result.Failed(FailureKind::Stopped));
            // The pass must not ask again once it has been told to stop. One more call would make
            // this stopAt + 1.
            EXPECT_EQ(tests, stopAt);
            EXPECT_EQ(test::ReadBytes(Target()), before);
            // Lists links as well as files, so neither may be left beside the target.
            EXPECT_EQ(ListFolderFilesAndLinks(m_folder / "txt")->names,
                      std::vector<std::string>{"SpeedCamText.txt"});
        }
    }
}

TEST_P(ExportPassTest, TargetThatCannotBeWrittenFails)
{
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    // The failure must carry the target's path, since here it is the target and not a camera file
    // that cannot be opened.
    const ExportPassResult missingFolder =
        RunDetailed(m_folder / "no such folder/SpeedCamText.txt");
    EXPECT_TRUE(missingFolder.Failed(FailureKind::NotOpened));
    EXPECT_EQ(missingFolder.failure->subject, m_folder / "no such folder/SpeedCamText.txt");
    m_state.exportMode = ExportMode::AppendToFile;
    EXPECT_FALSE(Run(Target())); // appending never creates the file
    EXPECT_FALSE(FileExists(Target()));
}

TEST_P(ExportPassTest, ManyFilesReportEveryFileAndTheCamerasSoFar)
{
    AddCameraFile(1, "Fixed_050", "4.5, 52.0, \"n\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    // Repeats the one entry, so that 40000 list items need a single file on disk.
    m_state.exportWorkList.resize(40000, m_state.exportWorkList.front());
    JobProgress last;
    // Gathers the checks of 40000 progress calls into one flag. It turns false for good at the
    // first call that is out of order or has the wrong number found.
    bool ordered = true;
    ASSERT_TRUE(Run(Target(), [&](const JobProgress& p) {
        // Before file i, the i - 1 files before it have exported one camera each.
        ordered = ordered && p.done == last.done + 1 && p.total == 40000 && p.found == p.done - 1;
        last = p;
    }));
    EXPECT_TRUE(ordered);
    // The last progress call comes before the last file is read, so it knows of 39999 cameras,
    // while the counter below reaches 40000.
    EXPECT_EQ(last, (JobProgress{40000, 40000, 39999}));
    EXPECT_EQ(m_state.exportCounters.camerasExported[1], 40000);
}

// Lines of every kind, real-looking and random, in files of every type: the pass gives the
// reference's records and counts byte for byte, with the AVX2 line scan (where the processor
// has it) and with the SSE2 one.
class ExportPassScanTest : public test::ExportFixture,
                           public testing::WithParamInterface<std::tuple<bool, int>>
{
protected:
    ExportPassScanTest()
    {
        // The choice of scan is not held in the fixture and would outlast it. The destructor
        // therefore allows the wide scan again, or later tests would stay on the narrow one.
        AllowWideLineScan(std::get<0>(GetParam()));
        m_options.workers = std::get<1>(GetParam());
    }
    ~ExportPassScanTest() override { AllowWideLineScan(true); }
};

INSTANTIATE_TEST_SUITE_P(Scans, ExportPassScanTest,
                         testing::Combine(testing::Bool(), testing::ValuesIn(test::kWorkerCounts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Widest" : "Sse2") + "_" +
                                    test::WorkersName(std::get<1>(info.param));
                         });

TEST_P(ExportPassScanTest, AgreesWithThePlainRulesOnRandomFiles)
{
    // SourceStructure=3 makes field four Direction and field five DirType, so the generated
    // direction fields reach the records instead of being replaced by 0,0.
    UseSettings("[Fixed]\r\nfixed camera\r\nab\r\n[RedSpeed]\r\nred speed\r\n[RedLight]\r\n"
                "red light\r\n[Section]\r\nsection control\r\n[Mobile]\r\nmobile\r\n"
                "[Units]\r\nkmh\r\n[Settings]\r\nSourceStructure=3\r\n");
    // The fixed seed gives the same files on every run of a build, so a failure can be repeated
    // and each scan and worker count reads the same text.
    std::mt19937 random(5);
    // The names include a comma inside quotes, an empty name, text after a closing quote and one
    // of 66 bytes with its quotes. The draw below uses random() % 6, which must follow the length
    // of this list.
    const char* const names[] = {"\"Fixed Camera A7\"",
                                 "\"mobile, red light\"",
                                 "\"\"",
                                 "\"a\"b",
                                 ("\"Section Control and a name long enough to cross "
                                  "sixty-four bytes\""),
                                 "\"Mobile\""};
    // Holds the characters that decide how a line is split, with a few digits and a letter. There
    // is no line feed, so a random line cannot become two.
    const std::string alphabet = " ,\"1.0-a;\r";
    for (int file = 0; file < 20; ++file) {
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            std::string line;
            // About a quarter of the lines are random characters, 0 to 39 of them. The rest look
            // like camera lines.
            if (random() % 4 == 0) {
                line.assign(random() % 40, ' ');
                for (char& c : line)
                    c = alphabet[random() % alphabet.size()];
            } else {
                // X runs from -200 to 199 and Y from -100 to 99, so some fall beyond 180 and 90
                // and must be skipped. The casts come before the subtraction because the
                // generator's numbers are unsigned: 50 - 200 would wrap instead of giving -150.
                line = std::to_string(static_cast<int>(random() % 400) - 200) + "." +
                       std::to_string(random() % 1000) + ", " +
                       std::to_string(static_cast<int>(random() % 200) - 100) + "." +
                       std::to_string(random() % 100) + ", " + names[random() % 6];
                // Blanks that move X and Y across the first 32 bytes of the line.
                if (random() % 8 == 0)
                    line.insert(0, std::string(random() % 40, ' '));
                // About two thirds of these lines get fields four and five, the first bare with a
                // blank after it and the second in quotes. The others stop at the name.
                if (random() % 3 != 0)
                    line += ", " + std::to_string(random() % 3) + " ,\"" +
                            std::to_string(random() % 360) + "\"";
            }
            text += line + (random() % 2 != 0 ? "\r\n" : "\n");
        }
        // Files 1, 5, 9, 13 and 17 start with the byte order mark.
        if (file % 4 == 1)
            text.insert(0, "\xEF\xBB\xBF"); // as spreadsheet programs save it
        // Types go round from 1 to 5 and the speeds run from 10 to 29, so every type gets four
        // files and no two names are alike.
        AddCameraFile(file % 5 + 1, "Cameras_" + std::to_string(file + 10) + "kmh", text);
    }
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));

    std::string records;
    ExportCounters counters;
    std::uint64_t zeroLines = 0;
    // Records are gathered in one string in work list order, the order in which the pass writes
    // them. Zero lines are counted apart because no counter holds them.
    for (const ExportWorkItem& item : m_state.exportWorkList)
        test::ReferenceExport(test::ReadBytes(item.path), item.fileType, item.speedText,
                              *m_state.settings, records, counters, &zeroLines);
    EXPECT_EQ(test::ReadBytes(Target()), std::string(kHeader) + "\r\n" + records);
    EXPECT_EQ(m_state.exportCounters.camerasExported, counters.camerasExported);
    EXPECT_EQ(m_state.exportCounters.camerasSkipped, counters.camerasSkipped);

    // The report names as many lines as were counted, the same from every path.
    PassReport report;
    // Builds the report a second time, straight from the files and without the pass. Both must
    // agree in text and order, whatever the number of workers.
    for (const ExportWorkItem& item : m_state.exportWorkList)
        ReportSkippedExportLines(item.path, test::ReadBytes(item.path), *m_state.settings, report);
    std::uint64_t skipped = 0;
    for (std::size_t t = 1; t <= 5; ++t)
        skipped += static_cast<std::uint64_t>(counters.camerasSkipped[t]);
    // The report holds the skipped lines of all five types and the cameras at 0,0, so its count is
    // the sum of the two.
    EXPECT_EQ(m_state.exportReport.Count(), skipped + zeroLines);
    EXPECT_EQ(m_state.exportReport.ToTsv(), report.ToTsv());
    EXPECT_EQ(m_state.exportReport.TotalsText(), report.TotalsText());
}

// An empty reason covers more than exported lines: comments and lines with fewer than two fields
// are not skipped cameras either. In the row with 5"2 the stray quote breaks the line after one
// field, so it has no reason, while n"x breaks it after two and has one.
TEST(ExportSkipReason, SaysWhyALineIsSkipped)
{
    // Layout 2 puts fields four and five to use. Under a layout that ignores them, the comma and
    // the carriage return in the last two rows would not matter.
    const auto settings = cSettingsClass::FromText("[Settings]\nSourceStructure=2\n");
    struct Row
    {
        const char* line;
        const char* reason; // "" when the line is not skipped
    };
    // clang-format off
    const Row rows[] = {
        {"4.5, 52.0, \"n\"",              ""},
        {"; comment",                     ""},
        {"4.5",                           ""},
        {"0.0, 0.0, \"n\"",               "coordinates 0,0"},
        {"4.5, 52.0",                     "2 fields"},
        {"4.5, 52.0, \"n\", 1",           "4 fields"},
        {"1,2,3,4,5,6,7,8,9,10,11",       "10 fields or more"},
        {"4.5, 52.0, \"unterminated",     "unclosed quote"},
        {"4.5, 5\"2, \"n\"",              ""},
        {"4.5, 52.0, n\"x",               "quote inside a field"},
        {"181.0, 52.0, \"n\"",            "longitude not valid"},
        {"5, 52.0, \"n\"",                "longitude not valid"},
        {"5.5, 0.0, \"n\"",               "latitude 0"},
        {"5.5, 91.0, \"n\"",              "latitude not valid"},
        {"4.5, 52.0, \"n\", \"1,5\", 90", "comma in a direction"},
        {"4.5, 52.0, \"n\", 1\r, 90",     "carriage return in a direction"},
    };
    // clang-format on
    std::string scratch;
    // The same scratch string goes into every call, so text left from one row must not show in the
    // reason for the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(ExportSkipReason(row.line, settings, scratch), row.reason);
    }
}

} // namespace
} // namespace rq
