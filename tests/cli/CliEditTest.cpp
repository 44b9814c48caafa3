// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

namespace rq::cli {
namespace {

using test::ReadBytes;

// A file with what an edit must keep: LF and CR LF ends, a comment, an unknown line, a stray
// quote, bytes above 127 and no line end after the last camera.
const std::string kFile = "; Generic Ascii file created by Radarquill. (Extended with DirType "
                          "and Direction).\r\n"
                          "\r\n"
                          "4.5,52.0,\"Stra\xdf"
                          "e\",1,90\n"
                          "# kept as it is\r\n"
                          "  something else  \r\n"
                          "  5.25 , 53.5 , \"b\"";

// What one run gave back. The texts are copies, as the streams they come from end with Edit.
struct EditRun
{
    int status;
    std::string out;
    std::string err;
};

class CliEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Layout 2 puts DirType before Direction in a line that is added; a later test switches to
        // 3 to see the two swapped.
        m_program.Write("Settings.ini", "[Settings]\nSourceStructure=2\n");
        // Write returns the path of the file, which serves both as the FILE argument and as the
        // start of the expected message.
        m_file = m_program.Write("asc/Fixed_Camera_050.asc", kFile);
        m_store.Write("DemoMode", "0");
    }
    // Puts the program folder and the command in front, so words must begin with FILE, followed by
    // the change to make.
    EditRun Edit(std::vector<std::string> words)
    {
        words.insert(words.begin(), {"--program-folder", m_program.Path(), "edit"});
        std::ostringstream out, err;
        const int status = RunCli(words, "/nonexistent", m_store, out, err);
        return {status, out.str(), err.str()};
    }

    test::TempFolder m_program;
    MemoryUserSettingsStore m_store;
    std::string m_file;
};

TEST_F(CliEdit, EachChangeTouchesOnlyItsLine)
{
    // out is the message without the leading path and colon, and bytes is the whole file expected
    // afterwards, so a change to another line or its end is noticed.
    struct Row
    {
        const char* label;
        std::vector<std::string> words; // after FILE
        std::string out;
        std::string bytes;
    };
    const std::string head = kFile.substr(0, kFile.find("4.5,"));
    const Row rows[] = {
        {"AddAtTheEnd",
         {"--add", "-0.1234567,51.5, Main \"St\"  A1 "},
         "added line 7",
         // The name keeps no double quote; the old last line gets its CR LF.
         kFile + "\r\n-0.123457, 51.500000, \"Main 'St' A1\", 0, 0\r\n"},
        {"AddWithDirection",
         {"--add=4,52,n,1,270"},
         "added line 7",
         kFile + "\r\n4.000000, 52.000000, \"n\", 1, 270\r\n"},
        {"DeleteKeepsTheOtherEnds",
         {"--delete", "3"},
         "deleted line 3",
         head + "# kept as it is\r\n  something else  \r\n  5.25 , 53.5 , \"b\""},
        {"DeleteTheLastLine",
         {"--delete", "6"},
         "deleted line 6",
         kFile.substr(0, kFile.find("  5.25"))},
        {"MoveKeepsBlanksAndTheRest",
         {"--move", "6", "13.4,-52.51"},
         "moved line 6 to 13.400000,-52.510000",
         kFile.substr(0, kFile.find("  5.25")) + "  13.400000 , -52.510000 , \"b\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Written anew for each row, since the row before has changed it.
        m_program.Write("asc/Fixed_Camera_050.asc", kFile);
        std::vector<std::string> words{m_file};
        words.insert(words.end(), row.words.begin(), row.words.end());
        const EditRun run = Edit(words);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, m_file + ": " + row.out + "\n");
        EXPECT_EQ(ReadBytes(m_file), row.bytes);
    }
}

TEST_F(CliEdit, RefusalsLeaveTheFileAsItWas)
{
    struct Row
    {
        const char* label;
        std::vector<std::string> words;
        int status;
    };
    // Status 1 means the line named cannot be edited: it holds no camera or, like 7 in a file of
    // six lines, does not exist. Status 2 means the values given are wrong. The last row is
    // refused because 0.0000001 becomes 0.000000 with the six decimals that are written.
    const Row rows[] = {
        {"Header", {"--delete", "1"}, 1},
        {"EmptyLine", {"--move", "2", "4.5,52.1"}, 1},
        {"Comment", {"--delete", "4"}, 1},
        {"UnknownLine", {"--delete", "5"}, 1},
        {"PastTheEnd", {"--delete", "7"}, 1},
        {"LongitudeTooLarge", {"--move", "3", "180.1,52"}, 2},
        {"NotANumber", {"--add", "east,52,n"}, 2},
        {"LatitudeRoundsToZero", {"--add", "4.5,0.0000001,n"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> words{m_file};
        words.insert(words.end(), row.words.begin(), row.words.end());
        const EditRun run = Edit(words);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
        // The file is not rewritten between rows, as no refusal may have touched it.
        EXPECT_EQ(ReadBytes(m_file), kFile);
    }
}

TEST_F(CliEdit, AddToAMissingFileCreatesItInTheLayoutOfTheSettings)
{
    m_program.Write("Settings.ini", "[Settings]\nSourceStructure=3\n");
    const std::string path = m_program / "asc/Mobile_Camera_030.asc";
    const EditRun run = Edit({path, "--add", "4.5,52.25,Radar,1,90", "--json", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadBytes(path), "; Generic Ascii file created by Radarquill. (Extended with "
                               "Direction and DirType).\r\n\r\n4.500000, 52.250000, \"Radar\", "
                               "90, 1\r\n");
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["command"].toString(), "edit");
    EXPECT_EQ(json["verdict"].toString(), "done");
    EXPECT_EQ(json["done"].toString(), "added line 3");
    // The printed line went to standard error, as with every --json -.
    EXPECT_EQ(run.err, path + ": added line 3\n");
}

TEST_F(CliEdit, SomethingThatIsNoCameraFileIsRefused)
{
    // A folder whose name looks like that of a camera file, so the refusal has to come from what
    // it is and not from its name.
    m_program.MakeFolder("asc/folder.asc");
    const EditRun run = Edit({m_program / "asc/folder.asc", "--add", "4.5,52.25,n"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "radarquill-cli: " + (m_program / "asc/folder.asc") + ": not an ordinary file\n");
}

} // namespace
} // namespace rq::cli
