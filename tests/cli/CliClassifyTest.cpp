// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/PrivateDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace rq::cli {
namespace {

// Runs classify, export and import in-process and checks what they print, the JSON results and the
// status. RunCommand collects both outputs of one run; the caller passes the store, so a setting
// written between two runs holds for the later one. The tests fill a temporary program folder,
// mostly with empty camera files, because classify goes by the file name alone. The last tests put
// something unreadable in place of Settings.ini or a language file: the first stops the command,
// the second stops it only when the language was asked for on the command line.
struct CliRun
{
    int status;
    std::string out;
    std::string err;
};

CliRun RunCommand(const std::vector<std::string>& arguments, const std::string& programFolder,
                  IUserSettingsStore& store)
{
    std::ostringstream out, err;
    const int status = RunCli(arguments, programFolder, store, out, err);
    return {status, out.str(), err.str()};
}

TEST(CliClassify, PrintsTypesOneToFiveThenUnclassifiedInListOrder)
{
    test::TempFolder program;
    // Pattern matching ignores case: fixed* takes Fixed_b and fixed_A, *light* takes RedLight.
    // Neither pattern takes other.
    program.Write("Settings.ini", "[Type1]\nfixed*\n[Type3]\n*light*\n");
    program.Write("asc/Fixed_b.asc", "");
    program.Write("asc/fixed_A.ASC", "");
    program.Write("asc/RedLight.asc", "");
    program.Write("asc/other.asc", "");
    program.Write("demo/asc_demo/DemoFixed.asc", "");
    MemoryUserSettingsStore store;

    const auto normal = RunCommand({"--normal", "classify"}, program.Path(), store);
    EXPECT_EQ(normal.status, 0);
    // Within a type the order ignores case as well: fixed_A comes before Fixed_b, which plain byte
    // order would turn round. The ending, .asc or .ASC, is dropped, and 0 marks what no type took.
    EXPECT_EQ(normal.out, "1\tfixed_A\n1\tFixed_b\n3\tRedLight\n0\tother\n");

    // Without a choice the stored setting decides, and its default is the demonstration tree.
    const auto demo = RunCommand({"classify"}, program.Path(), store);
    // fixed* must match from the start of the name, so DemoFixed stays unclassified.
    EXPECT_EQ(demo.out, "0\tDemoFixed\n");
    store.Write("DemoMode", "0");
    EXPECT_EQ(RunCommand({"classify"}, program.Path(), store).out, normal.out);
    // The batch command never writes the user's settings.
    RunCommand({"--demo", "classify"}, program.Path(), store);
    EXPECT_EQ(store.Read("DemoMode"), "0");
}

TEST(CliClassify, JsonListsTheFilesOfEveryTypeAsPrinted)
{
    test::TempFolder program;
    program.Write("Settings.ini", "[Type1]\nfixed*\n[Type3]\n*light*\n");
    program.Write("asc/Fixed_b.asc", "");
    program.Write("asc/RedLight.asc", "");
    program.Write("asc/other.asc", "");
    MemoryUserSettingsStore store;
    const auto run = RunCommand({"--normal", "classify", "--json=-"}, program.Path(), store);
    EXPECT_EQ(run.status, 0);
    // JSON takes standard output here, so the list moves to standard error and the JSON can be
    // read as a whole.
    EXPECT_EQ(run.err, "1\tFixed_b\n3\tRedLight\n0\tother\n");
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(root["command"].toString(), "classify");
    EXPECT_EQ(root["verdict"].toString(), "done");
    const QJsonArray types = root["types"].toArray();
    // The types keep their places even without files, so index 0 is type 1 and index 2 is type 3.
    // The count is asserted because the lines below index into the array.
    ASSERT_EQ(types.size(), 5);
    EXPECT_EQ(types[0].toObject()["files"].toArray(), QJsonArray{"Fixed_b"});
    EXPECT_EQ(types[1].toObject()["files"].toArray(), QJsonArray{});
    // This is the name of type 3, which happens to equal the name of the file checked next.
    EXPECT_EQ(types[2].toObject()["name"].toString(), "RedLight");
    EXPECT_EQ(types[2].toObject()["files"].toArray(), QJsonArray{"RedLight"});
    EXPECT_EQ(root["unclassified"].toArray(), QJsonArray{"other"});
    EXPECT_EQ(root["totals"].toObject()["files"].toInt(), 3);
    EXPECT_EQ(root["totals"].toObject()["classified"].toInt(), 2);
    // Quiet: the JSON alone.
    const auto quiet =
        RunCommand({"-q", "--normal", "classify", "--json", "-"}, program.Path(), store);
    EXPECT_EQ(quiet.out, run.out);
    EXPECT_EQ(quiet.err, "");

    // A failure is said in the JSON as on standard error.
    const auto failed = RunCommand({"--demo", "classify", "--json", "-"}, program.Path(), store);
    EXPECT_EQ(failed.status, 1);
    const QJsonObject why = QJsonDocument::fromJson(QByteArray::fromStdString(failed.out)).object();
    EXPECT_EQ(why["command"].toString(), "classify");
    EXPECT_EQ(why["verdict"].toString(), "failed");
    // The JSON error is the bare reason: the program's name in front and the line break at the end
    // are added on standard error only. Equality also shows that nothing else was printed there.
    EXPECT_EQ("radarquill-cli: " + why["error"].toString().toStdString() + "\n", failed.err);
}

// One file, one line: a name holding a line break, a tab or another control byte cannot
// split its line or fake another, and a backslash is doubled so that the escapes read back.
// The JSON file goes through the program's one safe writer: a link planted at its name is
// replaced (never written through), a FIFO refused at once, a device written in place and a
// full one a failure with its reason.
TEST(CliClassify, TheJsonFileIsWrittenAsEveryFileIs)
{
    test::TempFolder program;
    program.Write("Settings.ini", "[Type1]\nfixed*\n");
    program.Write("asc/Fixed_b.asc", "");
    const std::string victim = program.Write("victim", "keep me");
    std::filesystem::create_symlink(victim, program / "link.json");
    const std::string fifo = program / "fifo.json";
    // No reader ever opens this FIFO, so a plain open for writing would wait for ever; the run
    // must refuse it before that.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    MemoryUserSettingsStore store;

    const auto linked = RunCommand({"--normal", "classify", "--json", program / "link.json"},
                                   program.Path(), store);
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(test::ReadBytes(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(program / "link.json"));
    EXPECT_NE(test::ReadBytes(program / "link.json").find("\"done\""), std::string::npos);

    const auto piped = RunCommand({"--normal", "classify", "--json", fifo}, program.Path(), store);
    EXPECT_EQ(piped.status, 1);
    // The comparison starts at the message, since other output may stand before it. If the message
    // is missing, find gives npos and substr throws, which fails the test.
    EXPECT_EQ(piped.err.substr(piped.err.find("radarquill-cli:")),
              "radarquill-cli: cannot write the JSON results file " + fifo + ": it is a FIFO\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    const std::string null = program / "null";
    const std::string full = program / "full";
    // Making device nodes needs root. Without it the test ends here as skipped, after the link and
    // FIFO checks have run.
    if (!test::MakePrivateNull(null) || !test::MakePrivateFull(full))
        GTEST_SKIP() << "private device nodes need root";
    EXPECT_EQ(RunCommand({"--normal", "classify", "--json", null}, program.Path(), store).status,
              0);
    const auto filled = RunCommand({"--normal", "classify", "--json", full}, program.Path(), store);
    EXPECT_EQ(filled.status, 1);
    EXPECT_NE(
        filled.err.find("cannot write the JSON results file " + full + ": No space left on device"),
        std::string::npos)
        << filled.err;
    EXPECT_TRUE(std::filesystem::is_character_file(null));
    EXPECT_TRUE(std::filesystem::is_character_file(full));
}

TEST(CliClassify, ControlBytesInNamesAreEscaped)
{
    test::TempFolder program;
    program.Write("Settings.ini", "[Type1]\nfixed*\n");
    // Printed raw, this name would end its line and start another that reads as a file called
    // other of type 1.
    program.Write("asc/fixed\n1\tother.asc", "");
    program.Write("asc/fixed\r\x01\x1f\x7f.asc", "");
    // This name holds a real backslash followed by n. Doubling the backslash keeps it apart from a
    // line break, which is printed as one backslash and n.
    program.Write("asc/fixed\\n.asc", "");
    // The byte e9 alone is not valid UTF-8. It is no control byte, so it comes out unchanged.
    program.Write("asc/fixed_\xe9.asc", "");
    MemoryUserSettingsStore store;

    const auto run = RunCommand({"--normal", "classify"}, program.Path(), store);
    EXPECT_EQ(run.status, 0);
    // The order follows the raw names after fixed: line break 0x0a, return 0x0d, backslash 0x5c,
    // underscore 0x5f.
    EXPECT_EQ(run.out, "1\tfixed\\n1\\tother\n"
                       "1\tfixed\\r\\x01\\x1f\\x7f\n"
                       "1\tfixed\\\\n\n"
                       "1\tfixed_\xe9\n");
}

TEST(CliClassify, UsageErrors)
{
    test::TempFolder program;
    MemoryUserSettingsStore store;
    for (const std::vector<std::string>& words : {std::vector<std::string>{},
                                                  {"--bogus", "classify"},
                                                  {"frobnicate"},
                                                  {"--program-folder"},
                                                  {"classify", "extra"}}) {
        const auto run = RunCommand(words, program.Path(), store);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_EQ(RunCommand({"--help"}, program.Path(), store).status, 0);
    // A missing folder gives 1, not 2: the command line is well formed and only running it fails.
    EXPECT_EQ(
        RunCommand({"--program-folder", program / "missing", "classify"}, program.Path(), store)
            .status,
        1);
}

} // namespace
} // namespace rq::cli

namespace rq::cli {
namespace {

// An unreadable Settings.ini fails every command, naming the file and why: without it nothing
// classifies, and an export would replace the user's file by one of no camera. It once ran on
// in silence with exit 0.
TEST(CliStart, UnreadableSettingsFailEveryCommandAndNameTheFile)
{
    test::TempFolder program;
    // A folder under the file's name cannot be read as a file whatever rights the user has, root
    // included.
    program.MakeFolder("Settings.ini");
    program.Write("asc/Fixed_A_050.asc", "1.0, 50.0, \"a\"\r\n");
    // The earlier export, the camera file and the text to import give the commands real work, so
    // finding the first two unchanged after the loop shows that the runs stopped before touching
    // them.
    const std::string target =
        program.Write("txt/SpeedCamText.txt", "X,Y,TYPE,SPEED,DirType,Direction\r\n");
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    MemoryUserSettingsStore store;
    const std::string line = "radarquill-cli: the settings file " + (program / "Settings.ini") +
                             " cannot be read: it is a folder\n";
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"classify"}, {"export"}, {"import", "txt"}}) {
        std::vector<std::string> all{"--normal"};
        all.insert(all.end(), words.begin(), words.end());
        SCOPED_TRACE(words.front());
        const auto run = RunCommand(all, program.Path(), store);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, line);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(test::ReadBytes(target), "X,Y,TYPE,SPEED,DirType,Direction\r\n");
    EXPECT_EQ(test::ReadBytes(program / "asc/Fixed_A_050.asc"), "1.0, 50.0, \"a\"\r\n");

    // The JSON results say the same; a line over 16 MB is named as such.
    const auto json =
        RunCommand({"--normal", "classify", "--json", program / "r.json"}, program.Path(), store);
    EXPECT_NE(test::ReadBytes(program / "r.json").find("cannot be read: it is a folder"),
              std::string::npos);
    std::filesystem::remove(program / "Settings.ini");
    // 17 x 1024 x 1024 bytes without a line break, which is over the limit of 16 MB for one line.
    program.Write("Settings.ini", "[Type1]\n" + std::string(17u * 1024u * 1024u, 'x') + "\n");
    const auto longLine = RunCommand({"--normal", "classify"}, program.Path(), store);
    EXPECT_EQ(longLine.status, 1);
    EXPECT_NE(longLine.err.find("cannot be read: it has a line longer than 16 MB"),
              std::string::npos)
        << longLine.err;
}

// The remembered language's file that cannot be read gives English texts with a warning, and
// the command runs on; one asked for with --language fails the run, naming the file.
TEST(CliStart, UnreadableLanguageFileIsNamedAndEnglishServes)
{
    test::TempFolder program;
    program.Write("Settings.ini", "[Type1]\nfixed*\n");
    program.Write("asc/Fixed_A_050.asc", "1.0, 50.0, \"a\"\r\n");
    // The semicolons alone make up 4 x 1024 x 1024 = 4194304 bytes, so the two lines in front push
    // the file over the limit. They hold a real text, Summe, which would appear in the export's
    // output if the file were used.
    program.Write("lang/German.ini", "[Radarquill]\r\nLabelTotalFilesAndCameras=Summe\r\n" +
                                         std::string(4u * 1024u * 1024u, ';'));
    program.MakeFolder("lang/Dutch.ini");
    program.MakeFolder("txt");
    MemoryUserSettingsStore store;
    store.Write("Language", "German");
    const auto run = RunCommand({"--normal", "export"}, program.Path(), store);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Total Files and Cameras"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "radarquill-cli: warning: the language file " +
                           (program / "lang/German.ini") +
                           " cannot be read: it is larger than 4 MB; the texts are in English\n");
    store.Write("Language", "Dutch");
    const auto stored = RunCommand({"--normal", "classify"}, program.Path(), store);
    EXPECT_EQ(stored.status, 0);
    EXPECT_EQ(stored.err, "radarquill-cli: warning: the language file " +
                              (program / "lang/Dutch.ini") +
                              " cannot be read: it is a folder; the texts are in English\n");
    EXPECT_EQ(stored.out, "1\tFixed_A_050\n");

    for (const char* language : {"german", "dutch"}) {
        SCOPED_TRACE(language);
        const auto asked =
            RunCommand({"--normal", "--language", language, "classify"}, program.Path(), store);
        EXPECT_EQ(asked.status, 1);
        EXPECT_EQ(asked.out, "");
        // The text compared ends at lang/, so it fits both files; the next check stops at "it is"
        // because one file is too large and the other is a folder.
        EXPECT_EQ(asked.err.rfind("radarquill-cli: the language file " + (program / "lang/"), 0),
                  0u)
            << asked.err;
        EXPECT_NE(asked.err.find(" cannot be read: it is"), std::string::npos) << asked.err;
    }
}

} // namespace
} // namespace rq::cli
