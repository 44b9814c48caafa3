// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "InterruptGuard.h"

#include "import/ImportFolders.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <sstream>

namespace rq::cli {
namespace {

using test::CrLfLines;
using test::ReadBytes;

struct ImportResult
{
    int status;
    std::string out;
    std::string err;
};

// One point record: type 2, length 15, longitude 1, latitude 2, "a" and its zero byte.
const std::string kPoint("\x02\x0F\0\0\0\x01\0\0\0\x02\0\0\0a\0", 15);

// The store starts empty, which means demonstration mode, so a test that wants an import to run
// has to pass --normal.
class CliImportTest : public ::testing::Test
{
protected:
    // The temporary folder is handed to RunCli as its default program folder, so words need no
    // --program-folder. input is what the command reads as standard input when a test names the
    // file "-".
    ImportResult Run(const std::vector<std::string>& words, const std::string& input = {})
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        // No trash is given here, so old target files are deleted outright and the output has no
        // line about the trash.
        const int status = RunCli(words, program.Path(), store, CliStreams{in, out, err, false});
        return {status, out.str(), err.str()};
    }

    test::TempFolder program;
    MemoryUserSettingsStore store;
};

TEST_F(CliImportTest, RefusedInDemonstrationMode)
{
    program.Write("asc/Kept.asc", "");
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    // The first command is refused because the store is empty, the second because of --demo.
    for (const auto& words : {std::vector<std::string>{"import", "txt"},
                              std::vector<std::string>{"--demo", "import", "ov2"}}) {
        const auto run = Run(words);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("demonstration mode"), std::string::npos);
        EXPECT_TRUE(run.out.empty());
    }
    // An empty text proves that the file is still there, as ReadBytes gives "<missing>" for one
    // that is not.
    EXPECT_EQ(ReadBytes(program / "asc/Kept.asc"), "");
}

TEST_F(CliImportTest, UsageErrors)
{
    // No format, an unknown one, and a known one with something after it. Letter case does not
    // matter, as another test imports with TXT, so TXT2 fails for its last character.
    for (const auto& words : {std::vector<std::string>{"--normal", "import"},
                              std::vector<std::string>{"--normal", "import", "csv"},
                              std::vector<std::string>{"--normal", "import", "TXT2"}}) {
        const auto run = Run(words);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("ov2 or txt"), std::string::npos);
    }
}

TEST_F(CliImportTest, Ov2ImportPrintsCountsAndVerdict)
{
    program.Write("asc/Old.asc", "");
    program.Write("import/ov2/one.ov2", kPoint);
    // The extension in capitals must be found as well; the file becomes Two.asc, keeping the case
    // of its name.
    program.Write("import/ov2/Two.OV2", kPoint);
    const auto run = Run({"--normal", "import", "ov2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Source Folder  ./import/ov2/*.ov2  2 File(s)\n"
                       "Target Folder  ./asc/*.asc  2 File(s)\n"
                       "Finished\n");
    // The old file is gone although no new one has its name: the folder is cleared, not merely
    // written over.
    EXPECT_EQ(ReadBytes(program / "asc/Old.asc"), "<missing>");
    // The record's 1 and 2 are hundred-thousandths of a degree, hence 0.00001 and 0.00002. Without
    // SourceStructure in the settings the line has no direction fields and the header does not
    // mention them.
    EXPECT_EQ(
        ReadBytes(program / "asc/Two.asc"),
        CrLfLines({"; Generic Ascii file created by Radarquill.", "", "0.00001, 0.00002, \"a\""}));
}

TEST_F(CliImportTest, TextImportPrintsTheCameraCountAndEndsIncompleteOnABadType)
{
    program.Write("Settings.ini", "[Settings]\nSourceStructure=2\n");
    program.MakeFolder("asc");
    // Types 1 and 4 are imported, each to a file of its own; type 8 is outside 1 to 5 and is
    // passed over. That makes 2 cameras in 2 files.
    program.Write("import/txt/a.txt",
                  CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.0,51.0,1,50,1,90",
                             "2.0,52.0,4,130,0,0", "3.0,53.0,8,50,0,0"}));
    const auto run = Run({"--normal", "import", "TXT"});
    // One line passed over is enough for status 1, though the other cameras have been written.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Source Folder  ./import/txt/*.txt  1 File(s)\n"
                       "Target Folder  ./asc/*.asc  2 File(s)\n"
                       "2 Camera(s)\n"
                       "Incomplete\n");
    EXPECT_NE(run.err.find("1 line(s)"), std::string::npos);
    // The target is named after the type and the speed, 050 for 50. The source has no names, so
    // the camera gets that of its type.
    EXPECT_EQ(ReadBytes(program / "asc/Fixed_Camera_050.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with DirType and "
                         "Direction).",
                         "", "1.0, 51.0, \"Fixed Camera\", 1, 90"}));
}

TEST_F(CliImportTest, ReportNamesEveryLinePassedOverAndItsReason)
{
    // Type 31 is mapped to 1, so the first camera below is read; type 7 has no such entry and is
    // passed over.
    program.Write("Settings.ini", "[Settings]\nSourceStructure=2\n[ImportTypes]\n31=1\n");
    program.MakeFolder("asc");
    // The last line has a carriage return within a field. It must be reported for that, not for
    // the type that would be read from the broken line.
    program.Write("import/txt/a.txt",
                  CrLfLines({"IDX,X,Y,TYPE,SPEED,DirType,Direction", "0,1.0,51.0,31,50,1,90",
                             "1,2.0,52.0,7,50,0,0", "3.0,53.0\r,1,50"}));
    const std::string report = program / "report.tsv";
    const auto run = Run({"--normal", "import", "txt", "--report", report, "--json", "-"});
    EXPECT_EQ(run.status, 1);
    const std::string a = program / "import/txt/a.txt";
    EXPECT_EQ(ReadBytes(report), "file\tline\treason\ttext\r\n" + a +
                                     "\t3\ttype 7\t1,2.0,52.0,7,50,0,0\r\n" + a +
                                     "\t4\tcarriage return in a field\t3.0,53.0\\r,1,50\r\n");
    EXPECT_NE(run.err.find("radarquill-cli: passed over: type 7: 1\n"
                           "radarquill-cli: passed over: carriage return in a field: 1\n"),
              std::string::npos);
    // The CR line is said as such, not as a type.
    EXPECT_NE(run.err.find("1 line(s) with a camera type other than 1 to 5"), std::string::npos);
    EXPECT_NE(run.err.find("1 line(s) with a carriage return inside a field"), std::string::npos);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    // Only the camera with the mapped type was read; the other two lines make up the total passed
    // over.
    EXPECT_EQ(json["camerasRead"].toInt(), 1);
    EXPECT_EQ(json["passedOver"].toObject()["total"].toInt(), 2);
    EXPECT_EQ(json["passedOver"].toObject()["reasons"].toArray()[0].toObject()["reason"].toString(),
              "type 7");
}

TEST_F(CliImportTest, CountsUseTheChosenLanguage)
{
    // The language file has no text for the verdict, so the last line stays "Finished" while the
    // labels change.
    program.Write("lang/Deutsch.ini",
                  "[Radarquill]\nLabelNumberOfFiles=Datei\nLabelNumberOfCameras=Kamera\n"
                  "LabelSourceFolder=Quellordner\nLabelTargetFolder=Zielordner\n");
    program.MakeFolder("asc");
    // The test makes no import/txt, and the run is still a success with 0 files.
    const auto run = Run({"--normal", "--language", "Deutsch", "import", "txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Quellordner  ./import/txt/*.txt  0 Datei(s)\n"
                       "Zielordner  ./asc/*.asc  0 Datei(s)\n"
                       "0 Kamera(s)\n"
                       "Finished\n");
}

// No asc folder is made here. The import must say so and stop before it prints any count, rather
// than create the folder.
TEST_F(CliImportTest, MissingTargetFolderFailsWithAMessage)
{
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    const auto run = Run({"--normal", "import", "txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("does not exist"), std::string::npos);
}

TEST_F(CliImportTest, NamedFilesAndStandardInputInsteadOfTheImportFolder)
{
    program.Write("Settings.ini", "[Settings]\nSourceStructure=2\n");
    program.Write("asc/Old.asc", "");
    // Lies in the usual import folder and must be ignored once files are named on the command
    // line.
    program.Write("import/ov2/folder.ov2", kPoint);
    const std::string elsewhere = program.Write("elsewhere/Points.OV2", kPoint);
    // The "-" stands for standard input, which holds two point records in a row and so gives two
    // cameras in one file, stdin.asc.
    const auto run = Run({"--normal", "import", "ov2", elsewhere, "-"}, kPoint + kPoint);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Source Folder  (files given)  2 File(s)\n"
                       "Target Folder  ./asc/*.asc  2 File(s)\n"
                       "Finished\n");
    const std::string header = "; Generic Ascii file created by Radarquill. (Extended with "
                               "DirType and Direction).";
    // Layout 2 asks for direction fields, which a point record does not have, so they are filled
    // with 0, 0.
    EXPECT_EQ(ReadBytes(program / "asc/Points.asc"),
              CrLfLines({header, "", "0.00001, 0.00002, \"a\", 0, 0"}));
    EXPECT_EQ(
        ReadBytes(program / "asc/stdin.asc"),
        CrLfLines({header, "", "0.00001, 0.00002, \"a\", 0, 0", "0.00001, 0.00002, \"a\", 0, 0"}));
    // Naming the source files does not change how the target is treated: the old file is cleared
    // all the same.
    EXPECT_EQ(ReadBytes(program / "asc/Old.asc"), "<missing>");
    EXPECT_EQ(ReadBytes(program / "asc/folder.asc"), "<missing>");

    // A text file from standard input, split as the folder's would be; a bad one fails as there.
    const auto text = Run(
        {"--normal", "import", "txt", "-"},
        CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.0,51.0,1,50,1,90", "2.0,52.0,1,50,0,0"}));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(ReadBytes(program / "asc/Fixed_Camera_050.asc"),
              CrLfLines({header, "", "1.0, 51.0, \"Fixed Camera\", 1, 90",
                         "2.0, 52.0, \"Fixed Camera\", 0, 0"}));
    // A single byte cannot hold a whole point record, so the import fails and must not leave a
    // bad.asc behind.
    const std::string bad = program.Write("bad.ov2", "\x04");
    EXPECT_EQ(Run({"--normal", "import", "ov2", bad}).status, 1);
    EXPECT_EQ(ReadBytes(program / "asc/bad.asc"), "<missing>");
}

TEST_F(CliImportTest, JsonResultsHoldTheCountsPrinted)
{
    program.MakeFolder("asc");
    // The two cameras of type 1 have different speeds, 50 and 60, so they go to separate files.
    // With the one of type 4 that makes 3 cameras in 3 files; type 8 is skipped.
    program.Write("import/txt/a.txt",
                  CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.0,51.0,1,50,1,90",
                             "1.5,51.5,1,60,0,0", "2.0,52.0,4,130,0,0", "3.0,53.0,8,50,0,0"}));
    const auto run = Run({"--normal", "import", "txt", "--json", "-"});
    EXPECT_EQ(run.status, 1);
    // The printed lines go to standard error when the JSON takes standard output.
    EXPECT_EQ(run.err.substr(0, run.err.find("radarquill-cli:")),
              "Source Folder  ./import/txt/*.txt  1 File(s)\n"
              "Target Folder  ./asc/*.asc  3 File(s)\n"
              "3 Camera(s)\n");
    QJsonParseError error{};
    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    // Stops here on JSON that does not parse, as the empty object that results would make all the
    // checks below fail without saying why.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_EQ(root["command"].toString(), "import");
    EXPECT_EQ(root["source"].toString(), "txt");
    EXPECT_EQ(root["verdict"].toString(), "incomplete");
    EXPECT_EQ(root["sourceFolder"].toString().toStdString(), program / "import/txt");
    EXPECT_EQ(root["sourceFiles"].toArray().size(), 1);
    EXPECT_EQ(root["targetFolder"].toString().toStdString(), program / "asc");
    EXPECT_EQ(root["targetFiles"].toInt(), 3);
    EXPECT_EQ(root["camerasRead"].toInt(), 3);
    // The line with type 8. It counts as a skipped record and not as a failed file, because the
    // rest of the file was imported.
    EXPECT_EQ(root["skippedRecords"].toInt(), 1);
    EXPECT_EQ(root["failedFiles"].toInt(), 0);
    const QJsonArray types = root["types"].toArray();
    // Types without cameras have an entry too, so the index is the type less one. The size is
    // asserted before the loop relies on it.
    ASSERT_EQ(types.size(), 5);
    // clang-format off
    const int expected[5][2] = {{2, 2}, {0, 0}, {0, 0}, {1, 1}, {0, 0}}; // cameras, files
    // clang-format on
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t + 1);
        EXPECT_EQ(types[t].toObject()["cameras"].toInt(), expected[t][0]);
        EXPECT_EQ(types[t].toObject()["files"].toInt(), expected[t][1]);
    }
}

// The inner block ends the first guard before the next is made, so each signal is tried on a fresh
// guard. A flag left over from one signal would show at once in the check on the next guard.
TEST(InterruptGuard, EachStopSignalAsksToCancelOnlyWhileTheGuardLives)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        {
            InterruptGuard guard;
            EXPECT_FALSE(guard.Requested());
            std::raise(signal); // would end the test program without the guard's handler
            // raise returns after the handler has run, so the request can be read without waiting.
            EXPECT_TRUE(guard.Requested());
            EXPECT_EQ(InterruptSignals::Caught(), signal);
        }
        InterruptGuard next;
        EXPECT_FALSE(next.Requested());
    }
}

// Takes every file but two: "refused.asc" it does not take (the import deletes it, naming it),
// "failed.asc" it fails to take (the import stops, keeping it and everything after it).
class TestTrash : public ITrash
{
public:
    // The folder must exist already, as MoveToTrash does not create it.
    explicit TestTrash(std::string folder) : m_folder(std::move(folder)) {}
    // The kind of failure decides what the import does next: NotTaken lets it delete the file
    // itself, NotMoved makes it stop. The text goes into the message shown to the user.
    Status MoveToTrash(const std::string& path) override
    {
        // Counted before the name is looked at, so files that are refused or fail are included.
        ++offered;
        // The part after the last slash. Without a slash rfind gives npos, and adding 1 wraps to
        // 0, which takes the whole path.
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name == "refused.asc")
            return Failure{FailureKind::NotTaken, path, "no trash on the file's volume"};
        if (name == "failed.asc")
            return Failure{FailureKind::NotMoved, path, "no space left on device"};
        // rename works only within one file system, which holds here as the trash folder is made
        // inside the same temporary folder as asc.
        if (std::rename(path.c_str(), (m_folder + "/" + name).c_str()) != 0)
            return Failure{FailureKind::NotMoved, path, "rename"};
        return {};
    }
    int offered = 0;

private:
    std::string m_folder;
};

TEST_F(CliImportTest, SaysHowManyFilesWentToTheTrashAndNamesWhatItDeleted)
{
    program.Write("asc/Old.asc", "old");
    // Not a camera file, but clearing the target takes it as well, so it counts among the files
    // moved.
    program.Write("asc/readme.bak", "notes");
    program.Write("asc/refused.asc", "");
    program.MakeFolder("trash");
    // An empty source folder: there is nothing to import, yet the target is still cleared and the
    // run ends well.
    program.MakeFolder("import/ov2");
    TestTrash trash(program / "trash");
    std::istringstream in;
    std::ostringstream out, err;
    // Called directly, because Run has no way to pass a trash.
    const int status = RunCli({"--normal", "import", "ov2", "--json", program / "r.json",
                               "--report", program / "report.tsv"},
                              program.Path(), store, CliStreams{in, out, err, false, &trash});
    // A file that the trash does not take, and that is deleted instead, is no failure of the
    // import.
    EXPECT_EQ(status, 0) << err.str();
    // Three files were cleared but 2 moved: the deleted refused.asc is left out of this count and
    // named on standard error.
    EXPECT_EQ(out.str(), "Source Folder  ./import/ov2/*.ov2  0 File(s)\n"
                         "Target Folder  ./asc/*.asc  0 File(s)\n"
                         "Moved to the trash  2 File(s)\n"
                         "Finished\n");
    EXPECT_EQ(ReadBytes(program / "trash/readme.bak"), "notes");
    EXPECT_EQ(ReadBytes(program / "asc/refused.asc"), "<missing>");
    const std::string deleted = program / "asc/refused.asc";
    // The reason in brackets is the text that TestTrash returned with its failure.
    EXPECT_NE(err.str().find("deleted, not moved to the trash (no trash on the file's volume): " +
                             deleted + "\n"),
              std::string::npos)
        << err.str();
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(program / "r.json"))).object();
    EXPECT_EQ(json["trashedFiles"].toInt(), 2);
    EXPECT_EQ(json["deletedFiles"].toArray(), QJsonArray{QString::fromStdString(deleted)});
    // The entry is about a file as a whole, so its line number is 0.
    EXPECT_NE(ReadBytes(program / "report.tsv").find(deleted + "\t0\tdeleted, not trashed"),
              std::string::npos);
}

TEST_F(CliImportTest, AFileTheTrashFailsToTakeStaysAndNothingIsImported)
{
    program.Write("asc/a.asc", "first");
    // By its name TestTrash fails to move this file, which must end the import before anything is
    // written.
    program.Write("asc/failed.asc", "kept");
    program.MakeFolder("trash");
    program.Write("import/txt/cams.txt", "X,Y,TYPE,SPEED,DirType,Direction\r\n"
                                         "8.1,50.1,1,50,0,0\r\n");
    TestTrash trash(program / "trash");
    std::istringstream in;
    std::ostringstream out, err;
    const int status = RunCli({"--normal", "import", "txt"}, program.Path(), store,
                              CliStreams{in, out, err, false, &trash});
    EXPECT_EQ(status, 1);
    // The import stops while clearing the target, before the folders and counts are printed.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("the trash did not take " + (program / "asc/failed.asc") +
                             " (no space left on device)"),
              std::string::npos)
        << err.str();
    // Unlike a file the trash refuses, one that it fails to move is not deleted, so its content
    // must be intact.
    EXPECT_EQ(ReadBytes(program / "asc/failed.asc"), "kept");
    // The source has a good camera that would have gone to this file, so its absence shows that
    // the import did not go on.
    EXPECT_EQ(ReadBytes(program / "asc/Fixed_Camera_050.asc"), "<missing>");
}

TEST_F(CliImportTest, NoTrashDeletesWithoutOfferingTheTrash)
{
    program.Write("asc/a.asc", "first");
    // Had the trash been asked, this name would have stopped the import; with --no-trash it must
    // be deleted like the other.
    program.Write("asc/failed.asc", "would stay with a trash");
    program.MakeFolder("trash");
    program.MakeFolder("import/ov2");
    TestTrash trash(program / "trash");
    std::istringstream in;
    std::ostringstream out, err;
    // A trash is passed in on purpose: the count of 0 below then shows that the option, not the
    // lack of a trash, kept it from being used.
    const int status = RunCli({"--normal", "import", "--no-trash", "ov2"}, program.Path(), store,
                              CliStreams{in, out, err, false, &trash});
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(trash.offered, 0);
    // With nothing moved, the line about the trash is left out rather than printed with 0.
    EXPECT_EQ(out.str(), "Source Folder  ./import/ov2/*.ov2  0 File(s)\n"
                         "Target Folder  ./asc/*.asc  0 File(s)\n"
                         "Finished\n");
    // Both folders are empty, so the files were deleted and not moved.
    EXPECT_EQ(CountFolderFiles(program / "asc", ""), 0);
    EXPECT_EQ(CountFolderFiles(program / "trash", ""), 0);
}

} // namespace
} // namespace rq::cli
