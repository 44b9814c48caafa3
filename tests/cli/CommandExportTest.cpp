// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/FileServices.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace rq {
namespace {

// Runs the batch command's export inside the test process against a temporary program folder, then
// checks the exit status, both output streams and the bytes of the files left behind. The fixture
// builds the folder before each test; a test changes files or stored settings and calls Run, after
// which m_out and m_err hold the text of that run alone. Files and stored settings last from one
// run to the next within a test, so later steps build on earlier ones. Status 0 means the export
// was done, 1 that it failed, 2 that the arguments were refused.
constexpr const char* kSettings = "[Type1]\r\nFixed_*.asc\r\n[Type3]\r\nRedLight_*.asc\r\n"
                                  "[Type5]\r\n*mobil*.asc\r\n[RedLight]\r\nred light\r\n"
                                  "[Units]\r\nmph\r\n[Settings]\r\nSourceStructure=2\r\n";

// A program folder with a normal and a demonstration tree, driven through the batch command.
class CommandExportTest : public testing::Test
{
protected:
    CommandExportTest()
    {
        m_folder.Write("Settings.ini", kSettings);
        m_folder.Write("asc/Fixed_Camera_050.asc",
                       "; Generic Ascii file created by Radarquill.\r\n\r\n"
                       "4.5, 52.0, \"A1\", 1, 90\r\n"
                       "4.6, 52.1, \"Red Light A2\"\r\n"
                       "4.7, 52.2\r\n");
        // The type 5 pattern is written in lower case, so this name is matched only when case is
        // ignored.
        m_folder.Write("asc/UK_Mobile_30mph.asc", "-1.5, 51.5, \"M4\"\r\n");
        // No pattern in kSettings matches this name, so its record must not turn up in an expected
        // export.
        m_folder.Write("asc/Unsorted.asc", "9.5, 50.0, \"never exported\"\r\n");
        m_folder.MakeFolder("txt");
        m_folder.Write("demo/asc_demo/RedLight_Camera_000.asc", "5.5, 53.0, \"Demo\"\r\n");
        m_folder.MakeFolder("demo/txt_demo");
    }

    int Run(std::vector<std::string> arguments)
    {
        // The folder option goes in front, ahead of the mode and the command that the tests pass.
        // The streams are emptied before the call, so a check after a second run never sees text
        // from the first.
        arguments.insert(arguments.begin(), {"--program-folder", m_folder.Path()});
        m_out.str("");
        m_err.str("");
        return cli::RunCli(arguments, "/nonexistent", m_store, m_out, m_err);
    }

    std::string Results() const { return test::ReadBytes(m_folder / "Export Results.txt"); }
    // A file where txt/ belongs: the folder cannot be made, so the target cannot be written.
    void BlockTextFolder()
    {
        // The constructor made txt/ as a folder, so it has to go before a plain file can take its
        // name.
        std::filesystem::remove_all(m_folder / "txt");
        m_folder.Write("txt", "not a folder\r\n");
    }

    test::TempFolder m_folder;
    MemoryUserSettingsStore m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

// What the normal tree exports in the plain layout. Fixed_Camera_050.asc gives type 1 and speed 50
// to its first record; the second becomes type 3 through its text "Red Light A2" but keeps the
// speed 50. UK_Mobile_30mph.asc gives type 5 and speed 30. Records without direction fields get
// 0,0, and the line of two fields is left out.
const std::string kNormalExport =
    test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,1,90", "4.6,52.1,3,50,0,0",
                     "-1.5,51.5,5,30,0,0"});

TEST_F(CommandExportTest, ReplaceIsTheDefault)
{
    // Old content that is not a camera file: the byte comparison below passes only if none of it
    // survives.
    m_folder.Write("txt/SpeedCamText.txt", "the previous export\r\n");
    ASSERT_EQ(Run({"--normal", "export"}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"), kNormalExport);
    // SaveResults is on when never set; stdout carries exactly the file's text.
    EXPECT_EQ(m_out.str(), Results());
    // The figures are files, exported and skipped. Type 1 has one file, one exported record (4.5,
    // 52.0) and one skipped line (4.7, 52.2); the red light record of the same file is not counted
    // in this row.
    EXPECT_NE(m_out.str().find("Type 1 Fixed Speed Camera.......:            1                 1"
                               "                1\r\n"),
              std::string::npos);
    EXPECT_EQ(m_err.str(), "");
    // Naming the mode gives the same bytes as leaving it out, and a second run over its own output
    // adds no records.
    ASSERT_EQ(Run({"--normal", "export", "--replace"}), 0);
    EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"), kNormalExport);
}

TEST_F(CommandExportTest, LayoutAndReportOptions)
{
    const std::string report = m_folder / "report.tsv";
    // The idx layout puts a record number, counted from 0, in front of each line.
    ASSERT_EQ(Run({"--normal", "export", "--layout", "idx", "--report", report}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"),
              test::CrLfLines({"IDX,X,Y,TYPE,SPEED,DirType,Direction", "0,4.5,52.0,1,50,1,90",
                               "1,4.6,52.1,3,50,0,0", "2,-1.5,51.5,5,30,0,0"}));
    // The line of two fields in Fixed_Camera_050.asc, at line 5.
    EXPECT_EQ(test::ReadBytes(report), "file\tline\treason\ttext\r\n" +
                                           (m_folder / "asc/Fixed_Camera_050.asc") +
                                           "\t5\t2 fields\t4.7, 52.2\r\n");
    // The summary of lines passed over comes with --report: the same camera files exported without
    // that option leave standard error empty in ReplaceIsTheDefault.
    EXPECT_EQ(m_err.str(), "radarquill-cli: passed over: 2 fields: 1\n");

    // Appending to that file keeps its layout, whatever is asked.
    ASSERT_EQ(Run({"--normal", "export", "--append", m_folder / "txt/SpeedCamText.txt",
                   "--layout=plain"}),
              0);
    // The file already holds records 0 to 2, so the three appended ones continue as 3 to 5 and the
    // mobile camera is number 5. Numbering that began again at 0 would fail here.
    EXPECT_NE(
        test::ReadBytes(m_folder / "txt/SpeedCamText.txt").find("\r\n5,-1.5,51.5,5,30,0,0\r\n"),
        std::string::npos);
    // Layout names are taken in any letter case. Replacing, unlike appending, does follow the
    // layout asked for, so the idx file turns plain again.
    ASSERT_EQ(Run({"--normal", "export", "--layout", "PLAIN"}), 0);
    EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"), kNormalExport);
    // An unknown layout is refused as a usage error, status 2, not as a failed export, status 1.
    EXPECT_EQ(Run({"--normal", "export", "--layout", "csv"}), 2);
    EXPECT_NE(m_err.str().find("--layout takes plain or idx"), std::string::npos);
    // The same --report option that export accepts is a usage error with classify.
    EXPECT_EQ(Run({"--normal", "classify", "--report", report}), 2);
}

TEST_F(CommandExportTest, DemonstrationTree)
{
    // With --demo the camera files, the target and the results file all lie under demo/. The 000
    // in RedLight_Camera_000.asc comes out as speed 0.
    ASSERT_EQ(Run({"--demo", "export"}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(m_folder / "demo/txt_demo/SpeedCamText.txt"),
              test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "5.5,53.0,3,0,0,0"}));
    EXPECT_EQ(test::ReadBytes(m_folder / "demo/Export Results.txt"), m_out.str());
    // The normal tree must stay untouched by a demonstration run.
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CommandExportTest, SaveAsCreatesOrReplacesTheFile)
{
    const std::string target = m_folder / "elsewhere.txt";
    // Saving over a file does not ask for valid camera data in it, whereas --append refuses such a
    // file.
    m_folder.Write("elsewhere.txt", "anything");
    ASSERT_EQ(Run({"--normal", "export", "--save-as", target}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(target), kNormalExport);
    // The named file takes the place of the usual target; it is not written in addition to it.
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CommandExportTest, AppendAddsRecordsToAValidFile)
{
    // The header is in lower case and the last record has no line end. The append must accept the
    // first and leave it as it is, and must end the second before adding records, or
    // "1.5,2.5,2,0,0,0" and "4.5,52.0,1,50,1,90" would run together on one line.
    const std::string target = m_folder.Write("mine.txt", "x,y,type,speed,dirtype,direction\r\n"
                                                          "1.5,2.5,2,0,0,0");
    ASSERT_EQ(Run({"--normal", "export", "--append", target}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(target),
              test::CrLfLines({"x,y,type,speed,dirtype,direction", "1.5,2.5,2,0,0,0",
                               "4.5,52.0,1,50,1,90", "4.6,52.1,3,50,0,0", "-1.5,51.5,5,30,0,0"}));
    EXPECT_NE(m_out.str().find("Appended Speed Camera Results"), std::string::npos);
    EXPECT_EQ(m_out.str(), Results());
}

TEST_F(CommandExportTest, AppendRefusesAnInvalidFile)
{
    // A header of three columns with blanks after the commas does not pass as a speed camera file.
    const std::string target = m_folder.Write("other.txt", "X, Y, TYPE\r\n");
    EXPECT_EQ(Run({"--normal", "export", "--append", target}), 1);
    // The whole message is compared, including the blanks before its line end, so trimming the
    // text breaks this test.
    EXPECT_EQ(m_err.str(), "radarquill-cli: Selected file is not a valid 'iGO 2006SE Plus' "
                           "speed camera file.          \n");
    // A refusal leaves the file byte for byte as it was and prints no results table.
    EXPECT_EQ(test::ReadBytes(target), "X, Y, TYPE\r\n");
    EXPECT_EQ(m_out.str(), "");
    // Appending needs an existing file: a missing one is a failure, and the attempt must not
    // create it.
    EXPECT_EQ(Run({"--normal", "export", "--append", m_folder / "missing.txt"}), 1);
    EXPECT_FALSE(FileExists(m_folder / "missing.txt"));
}

TEST_F(CommandExportTest, ResultsFileFollowsTheSettingAndTheOptions)
{
    // The stored value holds for the runs that follow, so the next two runs show first the setting
    // alone and then an option that overrules it.
    m_store.Write("SaveResults", "0");
    ASSERT_EQ(Run({"--normal", "export"}), 0);
    EXPECT_FALSE(FileExists(m_folder / "Export Results.txt"));
    // The setting governs only the file; the table still goes to standard output.
    EXPECT_NE(m_out.str(), "");
    ASSERT_EQ(Run({"--normal", "export", "--results-file"}), 0);
    EXPECT_EQ(Results(), m_out.str());
    m_store.Write("SaveResults", "1");
    // The run before wrote this file, so it must go first or the check below would find the old
    // one.
    std::filesystem::remove(m_folder / "Export Results.txt");
    ASSERT_EQ(Run({"--normal", "export", "--no-results-file"}), 0);
    EXPECT_FALSE(FileExists(m_folder / "Export Results.txt"));
}

// A results file that cannot be written leaves the export standing (status 0, the target
// written) with a warning that says why; a FIFO there is neither waited for nor replaced.
TEST_F(CommandExportTest, AResultsFileThatCannotBeWrittenIsAWarningThatSaysWhy)
{
    const std::string results = m_folder / "Export Results.txt";
    const struct
    {
        const char* name;
        // Puts the obstacle at the results path. ASSERT_EQ needs a function that returns void, and
        // a failure inside it leaves only the lambda, not the test.
        std::function<void()> plant;
        const char* why;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(results.c_str(), 0600), 0); }, "it is a FIFO"},
        {"a folder", [&] { m_folder.MakeFolder("Export Results.txt"); }, "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the target of the round before, so that the comparison below proves this run
        // wrote it.
        std::filesystem::remove_all(m_folder / "txt/SpeedCamText.txt");
        c.plant();
        ASSERT_EQ(Run({"--normal", "export", "--results-file"}), 0) << m_err.str();
        EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"), kNormalExport);
        EXPECT_EQ(m_err.str(),
                  "radarquill-cli: warning: cannot write " + results + ": " + c.why + "\n");
        // Holds both ways: the FIFO must still be a FIFO after the run, and the folder must not
        // have become one.
        EXPECT_EQ(std::string(c.name) == "a FIFO", std::filesystem::is_fifo(results));
        // Clears the path for the next case, since an obstacle cannot be planted where one already
        // stands.
        std::filesystem::remove_all(results);
    }
}

// txt/ is the program's own folder: an export makes it when it is missing.
TEST_F(CommandExportTest, AMissingSpeedCameraTextFolderIsMade)
{
    // The constructor made txt/, so the missing folder has to be brought about here.
    std::filesystem::remove_all(m_folder / "txt");
    EXPECT_EQ(Run({"--normal", "export"}), 0) << m_err.str();
    EXPECT_TRUE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CommandExportTest, FailuresGiveOneLineAndStatusOne)
{
    BlockTextFolder();
    EXPECT_EQ(Run({"--normal", "export"}), 1);
    const std::string error = m_err.str();
    EXPECT_NE(error.find("cannot write the speed camera file"), std::string::npos);
    // One line end in the whole text means the failure is told in a single line.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
    // A failed export leaves no results file, although SaveResults is on by default.
    EXPECT_FALSE(FileExists(m_folder / "Export Results.txt"));

    // txt is still blocked from the step above, yet the message is about the camera folder: the
    // input is checked before the target is reported as unwritable.
    std::filesystem::remove_all(m_folder / "asc");
    EXPECT_EQ(Run({"--normal", "export"}), 1);
    EXPECT_EQ(m_err.str(),
              "radarquill-cli: the camera folder " + m_folder / "asc" + " does not exist\n");

    // An empty camera folder is a different failure from a missing one and has its own message.
    m_folder.MakeFolder("asc");
    EXPECT_EQ(Run({"--normal", "export"}), 1);
    EXPECT_NE(m_err.str().find("no classified camera file"), std::string::npos);
}

TEST_F(CommandExportTest, UsageErrors)
{
    // In turn: two modes at once, two options without their file name, an unknown option and a
    // stray argument.
    const std::vector<std::vector<std::string>> cases = {
        {"--normal", "export", "--replace", "--append", "x.txt"},
        {"--normal", "export", "--save-as"},
        {"--normal", "export", "--append"},
        {"--normal", "export", "--frobnicate"},
        {"--normal", "export", "extra"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(Run(arguments), 2);
        const std::string error = m_err.str();
        // The first line differs from case to case, so it is cut off at its line end; what remains
        // must be the hint and nothing more.
        EXPECT_EQ(error.substr(error.find('\n') + 1), "Try 'radarquill-cli --help'.\n");
    }
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CommandExportTest, SaveAsDashWritesTheFileToStandardOutputOnly)
{
    // An export to a real file serves as the reference: its bytes must appear on standard output
    // later, and its table on standard error.
    ASSERT_EQ(Run({"--normal", "export", "--save-as", m_folder / "file.txt"}), 0) << m_err.str();
    const std::string table = m_out.str();
    ASSERT_EQ(Run({"--normal", "export", "--save-as", "-"}), 0) << m_err.str();
    EXPECT_EQ(m_out.str(), test::ReadBytes(m_folder / "file.txt"));
    // The results go to standard error then; nothing else is written anywhere.
    EXPECT_EQ(m_err.str(), table);
    // The dash stands for the stream and must not be taken as the name of a file.
    EXPECT_FALSE(FileExists(m_folder / "-"));
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
    // The form with an equals sign means the same, and -q silences the table that would otherwise
    // go to standard error.
    ASSERT_EQ(Run({"--normal", "export", "--save-as=-", "-q"}), 0);
    EXPECT_EQ(m_out.str(), test::ReadBytes(m_folder / "file.txt"));
    EXPECT_EQ(m_err.str(), "");

    // A camera file that cannot be read to its end: the failure line, and no half file out.
    m_folder.Write("asc/Fixed_Long_070.asc", std::string(33u * 1024u * 1024u, '1') + "\r\n");
    // The long file is a single line of 33 MiB, 34,603,008 digits. Its name sorts after
    // Fixed_Camera_050.asc, so good records come before the failure; the empty output shows that
    // they were held back.
    EXPECT_EQ(Run({"--normal", "export", "--save-as", "-"}), 1);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_NE(m_err.str().find("cannot read the camera file"), std::string::npos);
}

TEST_F(CommandExportTest, StandardOutputGoesThroughATemporaryFolderThatIsRemoved)
{
    const char* previous = std::getenv("TMPDIR");
    // Keeps a copy because setenv may invalidate the pointer from getenv. After that, previous
    // serves only to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    const std::string tmp = m_folder / "tmp";
    m_folder.MakeFolder("tmp");
    setenv("TMPDIR", tmp.c_str(), 1);
    // From here until TMPDIR is put back, results are only stored. An ASSERT that failed in
    // between would leave the test at once and pass the changed variable on to later tests.
    const int toStdout = Run({"--normal", "export", "--save-as", "-"});
    // Counts what is still in the folder by walking from its first entry to the end; 0 means the
    // run cleaned up after itself.
    const auto left = std::distance(std::filesystem::directory_iterator(tmp), {});
    // A temporary folder that cannot be made fails only the export to standard output.
    setenv("TMPDIR", m_folder.Write("not-a-folder", "").c_str(), 1);
    const int unusable = Run({"--normal", "export", "--save-as", "-"});
    const std::string unusableError = m_err.str();
    // TMPDIR is still unusable here, so status 0 shows that an export to a file does not depend on
    // it.
    const int toFile = Run({"--normal", "export"});
    // A variable that was not set before is removed again, as an empty value is not the same as
    // none.
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    EXPECT_EQ(toStdout, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(unusable, 1);
    EXPECT_EQ(unusableError,
              "radarquill-cli: cannot make a temporary folder for standard output\n");
    EXPECT_EQ(toFile, 0);
}

// The three figures of each line of Export Results.txt, the totals last.
std::vector<std::array<long long, 3>> ResultFigures(const std::string& table)
{
    std::vector<std::array<long long, 3>> figures;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        // Titles have no colon, and the line about files processed is no row of three figures, so
        // both are passed over.
        if (colon == std::string::npos || line.find("Files Processed") != std::string::npos)
            continue;
        std::istringstream numbers(line.substr(colon + 1));
        std::array<long long, 3> row{};
        // Reading skips the padding between the figures and stops before the carriage return that
        // getline leaves. A row counts only when all three are there: "Type 1 Fixed Speed
        // Camera.......: 1 1 1" gives {1, 1, 1}.
        if (numbers >> row[0] >> row[1] >> row[2])
            figures.push_back(row);
    }
    return figures;
}

TEST_F(CommandExportTest, JsonResultsHoldTheFiguresOfTheResultsFile)
{
    // Adds a second type 1 file with one good record and one line that has three fields but no
    // coordinates, which brings the skipped total to 2.
    m_folder.Write("asc/Fixed_Bad_050.asc", "4.5, 52.0, \"ok\"\r\nnot, a, camera\r\n");
    for (const char* json : {"results.json", "-"}) {
        SCOPED_TRACE(json);
        const std::string file = std::string(json) == "-" ? "-" : m_folder / json;
        // The language is set because ResultFigures looks for the English words "Files Processed".
        ASSERT_EQ(Run({"--normal", "--language", "English", "export", "--json", file}), 0)
            << m_err.str();
        const std::string bytes = file == "-" ? m_out.str() : test::ReadBytes(file);
        // With --json - the table goes to standard error.
        EXPECT_EQ(file == "-" ? m_err.str() : m_out.str(), Results());
        QJsonParseError error{};
        const QJsonObject root =
            QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << bytes;
        EXPECT_EQ(root["command"].toString(), "export");
        EXPECT_EQ(root["mode"].toString(), "replace");
        EXPECT_EQ(root["verdict"].toString(), "done");
        EXPECT_EQ(root["target"].toString().toStdString(), m_folder / "txt/SpeedCamText.txt");
        EXPECT_EQ(root["resultsFile"].toString().toStdString(), m_folder / "Export Results.txt");

        const auto figures = ResultFigures(Results());
        // Five types and the totals. Row t belongs to type t + 1, so the totals are at index 5.
        ASSERT_EQ(figures.size(), 6u);
        const QJsonArray types = root["types"].toArray();
        ASSERT_EQ(types.size(), 5);
        for (int t = 0; t < 5; ++t) {
            const QJsonObject type = types[t].toObject();
            EXPECT_EQ(type["type"].toInt(), t + 1);
            EXPECT_EQ(type["files"].toInteger(), figures[t][0]);
            EXPECT_EQ(type["exported"].toInteger(), figures[t][1]);
            EXPECT_EQ(type["skipped"].toInteger(), figures[t][2]);
        }
        EXPECT_EQ(types[0].toObject()["name"].toString(), "Fixed");
        const QJsonObject totals = root["totals"].toObject();
        EXPECT_EQ(totals["files"].toInteger(), figures[5][0]);
        EXPECT_EQ(totals["exported"].toInteger(), figures[5][1]);
        EXPECT_EQ(totals["skipped"].toInteger(), figures[5][2]);
        EXPECT_EQ(figures[5][2], 2); // a line of two fields, and one that is not a camera
    }

    // A failed export says so in the JSON too.
    BlockTextFolder();
    // Status 1 still comes with a complete JSON object on standard output, so a caller can read
    // the reason there.
    ASSERT_EQ(Run({"--normal", "export", "--json", "-"}), 1);
    const QJsonObject failed =
        QJsonDocument::fromJson(QByteArray::fromStdString(m_out.str())).object();
    EXPECT_EQ(failed["verdict"].toString(), "failed");
    EXPECT_NE(failed["error"].toString().toStdString().find("cannot write"), std::string::npos);
}

// --report, --json and the results file may not overwrite a file the program owns or another
// output: the export target, a camera file (or a new file in asc/), Settings.ini, a language
// file, one another. Compared by the file's identity, so a link to one of them counts too.
// Such a run writes nothing and says what clashes in one line.
TEST_F(CommandExportTest, AnOutputThatNamesAFileOfTheProgramIsRefused)
{
    // Gives the program folder a language folder with one file in it, for the case that aims
    // --json at that file.
    m_folder.Write("lang/German.ini", "[Radarquill]\r\n");
    std::filesystem::create_symlink(m_folder / "asc/Fixed_Camera_050.asc", m_folder / "link");
    const std::string cams = m_folder / "cams.txt";
    const std::string asc = m_folder / "asc/Fixed_Camera_050.asc";
    struct Case
    {
        const char* name;
        // Without "--normal", which the loop puts in front.
        std::vector<std::string> arguments;
        std::string clash; // what the line says the output is
    };
    const std::vector<Case> cases = {
        {"report at the saved file",
         {"export", "--save-as", cams, "--report", cams},
         "--report " + cams + " is the export target " + cams},
        {"json at the appended file",
         {"export", "--append", cams, "--json", cams},
         "--json " + cams + " is the export target " + cams},
        {"report at a camera file",
         {"export", "--save-as", "-", "--report", asc},
         "--report " + asc + " is a file of the camera folder " + m_folder / "asc"},
        {"report new in asc/",
         {"export", "--report", m_folder / "asc/report.tsv"},
         "--report " + m_folder / "asc/report.tsv" + " is a file of the camera folder " +
             m_folder / "asc"},
        {"report through a link to a camera file",
         {"export", "--report", m_folder / "link"},
         "--report " + m_folder / "link" + " is a file of the camera folder " + m_folder / "asc"},
        {"json at Settings.ini",
         {"export", "--json", m_folder / "Settings.ini"},
         "--json " + m_folder / "Settings.ini" + " is the settings file " +
             m_folder / "Settings.ini"},
        {"json at a language file",
         {"classify", "--json", m_folder / "lang/German.ini"},
         "--json " + m_folder / "lang/German.ini" + " is a file of the language folder " +
             m_folder / "lang"},
        {"report and json at one file",
         {"export", "--report", m_folder / "out.txt", "--json", m_folder / "out.txt"},
         "--json " + m_folder / "out.txt" + " is also --report " + m_folder / "out.txt"},
        {"results file saved over",
         {"export", "--save-as", m_folder / "Export Results.txt", "--results-file"},
         "the results file " + m_folder / "Export Results.txt" + " is the export target " +
             m_folder / "Export Results.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case as a valid export, so the append case cannot be refused for
        // a bad header and the comparison below has known bytes.
        m_folder.Write("cams.txt", kNormalExport);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "--normal");
        // A clash counts as a usage error, status 2, and not as a failed export.
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_EQ(m_err.str(), "radarquill-cli: " + c.clash + "; choose another file\n");
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(test::ReadBytes(cams), kNormalExport);
        // The ten characters that open the camera file; a report or an export written there would
        // start differently.
        EXPECT_EQ(test::ReadBytes(asc).substr(0, 10), "; Generic ");
        EXPECT_EQ(test::ReadBytes(m_folder / "Settings.ini"), kSettings);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out.txt"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "asc/report.tsv"));
    }
    // Clear of all of them: the run goes ahead.
    EXPECT_EQ(Run({"--normal", "export", "--save-as", cams, "--report", m_folder / "r.tsv",
                   "--json", m_folder / "r.json"}),
              0)
        << m_err.str();

    // With no settings file, a new one in any letter case would be read as the settings at
    // the next start.
    std::filesystem::remove(m_folder / "Settings.ini");
    // The name differs from Settings.ini only in letter case and neither file exists, so there is
    // no file identity to compare and the name itself must decide.
    EXPECT_EQ(Run({"--normal", "classify", "--json", m_folder / "settings.INI"}), 2);
    EXPECT_EQ(m_err.str(), "radarquill-cli: --json " + m_folder / "settings.INI" +
                               " is the settings file " + m_folder / "Settings.ini" +
                               "; choose another file\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "settings.INI"));
}

} // namespace
} // namespace rq
