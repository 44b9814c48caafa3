// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/SpeedCameraTextFormat.h"

#include "platform/FileServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rq {
namespace {

// Checks how a speed camera text file is recognised by its first line, how one record is put
// together, and how the writer replaces or extends such a file. The writer is opened with Create
// or OpenForAppend, takes records, and ends with Commit; Abandon or destruction without Commit
// throws the work away. The tests compare the target's bytes before and after these calls, and
// several also list the folder to see that nothing else was left in it. The last one makes writes
// fail half-way by limiting the file size in a child process.
TEST(IsSpeedCameraTextFile, HeaderTest)
{
    test::TempFolder folder;
    // Case is ignored and blanks may stand at both ends of the header, but not after its commas. A
    // byte-order mark counts only as the very first bytes: with a blank before it the same header
    // is refused.
    const struct
    {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"exact", "X,Y,TYPE,SPEED,DirType,Direction\r\n", true},
        {"lower case with blanks", "   x,y,type,speed,dirtype,direction  \r\n", true},
        {"header without line end", "X,Y,TYPE,SPEED,DirType,Direction", true},
        {"LF line end", "X,Y,TYPE,SPEED,DirType,Direction\n1,2\n", true},
        {"other lines not examined", "X,Y,TYPE,SPEED,DirType,Direction\r\nrubbish\r\n\r\n", true},
        {"blank after each comma", "X, Y, TYPE, SPEED, DirType, Direction\r\n", false},
        {"empty file", "", false},
        {"empty first line", "\r\nX,Y,TYPE,SPEED,DirType,Direction\r\n", false},
        {"tab before header", "\tX,Y,TYPE,SPEED,DirType,Direction\r\n", false},
        {"camera file", "; Generic Ascii file created by Radarquill.\r\n\r\n", false},
        {"byte-order mark first", "\xEF\xBB\xBFX,Y,TYPE,SPEED,DirType,Direction\r\n", true},
        {"IDX header", "IDX,X,Y,TYPE,SPEED,DirType,Direction\r\n", true},
        {"IDX header in lower case", " idx,x,y,type,speed,dirtype,direction\r\n", true},
        {"IDX header after a byte-order mark", "\xEF\xBB\xBFIDX,X,Y,TYPE,SPEED,DirType,Direction\n",
         true},
        {"other first column", "ID,X,Y,TYPE,SPEED,DirType,Direction\r\n", false},
        {"byte-order mark after a blank", " \xEF\xBB\xBFX,Y,TYPE,SPEED,DirType,Direction\r\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSpeedCameraTextFile(folder.Write("file.txt", c.bytes)), c.valid);
    }
    // A missing path and a folder are answered with false like a wrong header, so callers need no
    // check of their own first.
    EXPECT_FALSE(IsSpeedCameraTextFile(folder / "missing.txt"));
    folder.MakeFolder("folder.txt");
    EXPECT_FALSE(IsSpeedCameraTextFile(folder / "folder.txt"));
}

TEST(AppendSpeedCameraRecord, SixFieldsWithoutBlanks)
{
    std::string line = "kept:";
    // The record is added behind what the string already holds, and without a line end, which
    // WriteRecordLine supplies.
    AppendSpeedCameraRecord(line, "12.34567", "51.23456", 1, "50", "0", "0");
    EXPECT_EQ(line, "kept:12.34567,51.23456,1,50,0,0");
    line.clear();
    // The coordinates and the speed go through as text. Twenty decimals, the zeros of 4.500000 and
    // the quotes around the 1 would not survive a trip through a number.
    AppendSpeedCameraRecord(line, "-0.12345678901234567890", "4.500000", 5, "7.5", "\"1\"", "270");
    EXPECT_EQ(line, "-0.12345678901234567890,4.500000,5,7.5,\"1\",270");
}

class SpeedCameraTextWriterTest : public testing::Test
{
protected:
    std::string Target() const { return m_folder / "SpeedCamText.txt"; }
    // True only if the listing succeeds and holds exactly the target. A working file left behind
    // by the writer would add a second name and make it false.
    bool OnlyTargetInFolder() const
    {
        auto listing = ListFolderFiles(m_folder.Path());
        return listing && listing->names == std::vector<std::string>{"SpeedCamText.txt"};
    }

    test::TempFolder m_folder;
};

TEST_F(SpeedCameraTextWriterTest, NewFileHoldsHeaderAndRecords)
{
    SpeedCameraTextWriter writer;
    ASSERT_TRUE(writer.Create(Target()));
    // The record is passed without a line end; the expected bytes below show that the writer adds
    // CR LF. The header line comes from Create.
    writer.WriteRecordLine("4.5,52.0,1,50,0,0");
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(test::ReadBytes(Target()),
              test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,0,0"}));
    EXPECT_TRUE(OnlyTargetInFolder());
}

TEST_F(SpeedCameraTextWriterTest, ReplacedFileStaysUntilCommit)
{
    m_folder.Write("SpeedCamText.txt", "old content\r\n");
    SpeedCameraTextWriter writer;
    ASSERT_TRUE(writer.Create(Target()));
    writer.WriteRecordLine("4.5,52.0,1,50,0,0");
    // Read between the first record and Commit: the new text must not show in the target yet, so a
    // reader meets either the old file or the finished one.
    EXPECT_EQ(test::ReadBytes(Target()), "old content\r\n");
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(test::ReadBytes(Target()),
              test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,0,0"}));
    EXPECT_TRUE(OnlyTargetInFolder());
}

TEST_F(SpeedCameraTextWriterTest, AbandonedCreateKeepsTheOldFile)
{
    m_folder.Write("SpeedCamText.txt", "old content\r\n");
    {
        // The inner block makes the destructor run before the checks. One record takes 19 bytes
        // with its line end, so the loop below hands over about 1.9 million bytes.
        SpeedCameraTextWriter writer;
        ASSERT_TRUE(writer.Create(Target()));
        // Several buffers, some still being written when the writer goes.
        for (int i = 0; i < 100000; ++i)
            writer.WriteRecordLine("4.5,52.0,1,50,0,0");
        // Going out of scope without Commit abandons.
    }
    EXPECT_EQ(test::ReadBytes(Target()), "old content\r\n");
    EXPECT_TRUE(OnlyTargetInFolder());
}

TEST_F(SpeedCameraTextWriterTest, CreateRefusesWhatItMustNotReplace)
{
    SpeedCameraTextWriter writer;
    // The same writer object is used for three refused calls in turn, so a failed Create must
    // leave it fit for the next one.
    EXPECT_FALSE(writer.Create(m_folder / "missing/SpeedCamText.txt"));
    m_folder.MakeFolder("SpeedCamText.txt");
    EXPECT_FALSE(writer.Create(Target()));
    const std::string readOnly = m_folder.Write("ReadOnly.txt", "mine\r\n");
    // Renaming a new file over a read-only one works wherever the folder is writable, so the
    // refusal cannot be left to the rename. It has to come from the old file itself.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read);
    EXPECT_FALSE(writer.Create(readOnly));
    EXPECT_EQ(test::ReadBytes(readOnly), "mine\r\n");
}

TEST_F(SpeedCameraTextWriterTest, AppendEndsAnUnfinishedLastLineFirst)
{
    // What is missing of the line end is added and nothing else is changed: a file ending in CR
    // gets only the LF, one without a line end gets both, and one ending in LF stays as it is.
    // Without this the new record would run on in the last line.
    const struct
    {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"CR LF end", "X,Y,TYPE,SPEED,DirType,Direction\r\n1,2,1,0,0,0\r\n",
         "X,Y,TYPE,SPEED,DirType,Direction\r\n1,2,1,0,0,0\r\n4.5,52.0,1,50,0,0\r\n"},
        {"LF end", "X,Y,TYPE,SPEED,DirType,Direction\n",
         "X,Y,TYPE,SPEED,DirType,Direction\n4.5,52.0,1,50,0,0\r\n"},
        {"no line end", "X,Y,TYPE,SPEED,DirType,Direction\r\n1,2,1,0,0,0",
         "X,Y,TYPE,SPEED,DirType,Direction\r\n1,2,1,0,0,0\r\n4.5,52.0,1,50,0,0\r\n"},
        {"CR end", "X,Y,TYPE,SPEED,DirType,Direction\r",
         "X,Y,TYPE,SPEED,DirType,Direction\r\n4.5,52.0,1,50,0,0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write("SpeedCamText.txt", c.before);
        SpeedCameraTextWriter writer;
        ASSERT_TRUE(writer.OpenForAppend(Target()));
        writer.WriteRecordLine("4.5,52.0,1,50,0,0");
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(test::ReadBytes(Target()), c.after);
    }
}

TEST_F(SpeedCameraTextWriterTest, IdxLayoutNumbersRecordsFromZeroAndAppendsAfterTheLargest)
{
    SpeedCameraTextWriter writer;
    // In this layout the writer puts the running index before each record, so callers pass the
    // same record text as for the plain layout.
    ASSERT_TRUE(writer.Create(Target(), ExportLayout::Idx));
    writer.WriteRecordLine("4.5,52.0,1,50,0,0");
    const std::string_view two = "5.5,53.0,2,30,1,90\r\n6.5,54.0,3,0,0,0\r\n";
    // A block written in place must contain its own line ends, unlike a line given to
    // WriteRecordLine. It holds two records here, and each must get its own number, 1 and 2 after
    // the 0 above.
    char* out = writer.BeginWrite(two.size());
    std::memcpy(out, two.data(), two.size());
    // EndWrite takes the position just past the last byte written, from which the writer learns
    // how much of the requested space was used.
    writer.EndWrite(out + two.size());
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(test::ReadBytes(Target()),
              test::CrLfLines({"IDX,X,Y,TYPE,SPEED,DirType,Direction", "0,4.5,52.0,1,50,0,0",
                               "1,5.5,53.0,2,30,1,90", "2,6.5,54.0,3,0,0,0"}));

    // An IDX target is appended in IDX, after its largest index, whatever its order; a plain
    // one plainly.
    const std::string kIdx = "IDX,X,Y,TYPE,SPEED,DirType,Direction\r\n";
    // The indices 7 and 3 lead to 8, as the largest counts and not the last. A GUID is no number,
    // and the 99 stands in a comment, so that file starts at 0. With leading zeros 42 still beats
    // 9, though it has 25 digits as text, and the next index is written as 43 without them.
    const struct
    {
        const char* name;
        std::string before;
        std::string appended;
    } cases[] = {
        {"IDX", "IDX,X,Y,TYPE,SPEED,DirType,Direction\r\n7,1,2,1,0,0,0\r\n3,1,2,1,0,0,0\r\n",
         "8,4.5,52.0,1,50,0,0\r\n"},
        {"IDX with GUIDs and comments",
         "idx,x,y,type,speed,dirtype,direction //db\r\n{AB-12},1,2,1,0,0,0\r\n// 99\r\n",
         "0,4.5,52.0,1,50,0,0\r\n"},
        {"IDX header alone", "IDX,X,Y,TYPE,SPEED,DirType,Direction\r\n", "0,4.5,52.0,1,50,0,0\r\n"},
        {"plain", "X,Y,TYPE,SPEED,DirType,Direction\r\n7,1,2,1,0,0\r\n", "4.5,52.0,1,50,0,0\r\n"},
        // Indices are decimal texts of any length: the reader once passed over those past 18
        // digits and the writer wrapped at 2^63 - 1 and 10^18.
        {"an index of 18 nines", kIdx + "999999999999999999,1,2,1,0,0,0\r\n",
         "1000000000000000000,4.5,52.0,1,50,0,0\r\n"},
        {"past 64 bits",
         kIdx + "9223372036854775807,1,2,1,0,0,0\r\n123456789012345678901234567899,1,2,1,0,0,0\r\n"
                "99999999999999999999,1,2,1,0,0,0\r\n",
         "123456789012345678901234567900,4.5,52.0,1,50,0,0\r\n"},
        {"leading zeros", kIdx + "0000000000000000000000042,1,2,1,0,0,0\r\n9,1,2,1,0,0,0\r\n",
         "43,4.5,52.0,1,50,0,0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write("SpeedCamText.txt", c.before);
        SpeedCameraTextWriter appending;
        ASSERT_TRUE(appending.OpenForAppend(Target()));
        appending.WriteRecordLine("4.5,52.0,1,50,0,0");
        ASSERT_TRUE(appending.Commit());
        // The old text must come back byte for byte in front of the new record: existing indices
        // are neither renumbered nor tidied.
        EXPECT_EQ(test::ReadBytes(Target()), c.before + c.appended);
    }
}

TEST(DecimalIncrement, CarriesThroughEveryDigitAndNeverWraps)
{
    // The number is handled as text, digit by digit. In 199 both nines turn to 0 and the carry
    // makes the 1 a 2; when it passes the first digit the text grows, as from 9 to 10. The row
    // ending in 615 is the largest unsigned 64-bit value.
    const std::pair<std::string, std::string> rows[] = {
        {"0", "1"},
        {"9", "10"},
        {"199", "200"},
        {"999999999999999999", "1000000000000000000"},
        {"18446744073709551615", "18446744073709551616"},
        {"", "1"},
    };
    for (const auto& [digits, next] : rows) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(DecimalIncrement(digits), next);
    }
}

TEST_F(SpeedCameraTextWriterTest, AbandonedAppendLeavesTheFileAsItWas)
{
    // The last line has no line end on purpose. An append completes it first, so giving up must
    // take back that line end as well as the records.
    const std::string before = "X,Y,TYPE,SPEED,DirType,Direction\r\n1,2,1,0,0,0";
    m_folder.Write("SpeedCamText.txt", before);
    SpeedCameraTextWriter writer;
    ASSERT_TRUE(writer.OpenForAppend(Target()));
    for (int i = 0; i < 100000; ++i)
        writer.WriteRecordLine("4.5,52.0,1,50,0,0");
    // Abandon is called outright, because the file is read while the writer is still in scope.
    writer.Abandon();
    EXPECT_EQ(test::ReadBytes(Target()), before);
}

TEST_F(SpeedCameraTextWriterTest, AppendNeverCreatesAFile)
{
    SpeedCameraTextWriter writer;
    EXPECT_FALSE(writer.OpenForAppend(Target()));
    // The refusal alone would not show an empty file left behind by the attempt, so the target is
    // looked for too.
    EXPECT_FALSE(FileExists(Target()));
}

// A file that cannot grow past a limit: the writes fail part-way, after the first buffers have
// reached the file. Run in a child process, which alone gets the limit.
TEST_F(SpeedCameraTextWriterTest, AWriteFailingPartWayLeavesTheTargetAsItWas)
{
    const std::string before = "X,Y,TYPE,SPEED,DirType,Direction\r\n1,2,1,0,0,0\r\n";
    // Both ways of opening must keep the same promise, and the target is written afresh for each.
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "create");
        m_folder.Write("SpeedCamText.txt", before);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
            // One and a half buffers: the first full buffer still fits, and a later one meets the
            // limit. A limit below one buffer would fail at the first write and miss the
            // half-written state.
            const rlim_t limit = TextWriter::kBufferSize * 3 / 2;
            const rlimit fileSize{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                _exit(2);
            SpeedCameraTextWriter writer;
            if (!(append ? writer.OpenForAppend(Target()) : writer.Create(Target())))
                _exit(3);
            for (int i = 0; i < 100000; ++i)
                writer.WriteRecordLine("4.5,52.0,1,50,0,0");
            // The exit code tells the parent what happened: 0 means that Commit reported the
            // failure, 4 that it claimed success, 2 and 3 that the set-up failed. _exit runs no
            // destructors, so the writer's clean-up must be done by the time Commit returns, and
            // the child does not remove the shared temporary folder.
            _exit(writer.Commit() ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so this is checked before the code is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(test::ReadBytes(Target()), before);
        EXPECT_TRUE(OnlyTargetInFolder());
    }
}

} // namespace
} // namespace rq
