// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>
#include <string>
#include <vector>

namespace rq {
namespace {

// Checks how cameras standing close together are found, listed by the duplicates command and left
// out of an export with --drop-duplicates. The fixture writes five cameras in three files, and Run
// calls cli::RunCli on them and keeps the output of the latest run. Json reads that output back as
// JSON, while Exported reads the text file which an export leaves in the folder. The tests vary
// the radius around the known distances between the cameras to choose which pairs count as
// duplicates.
constexpr const char* kSettings = "[Type1]\r\nFixed_*.asc\r\n[Type3]\r\nRedLight_*.asc\r\n"
                                  "[Settings]\r\nSourceStructure=2\r\n";

// The same two cameras from two sources, and a red-light camera where one of them stands:
// A1 comes again 5 m off without direction or speed; B, with a speed, comes again 7 m off
// with a direction but no speed, which tells more.
class CliDuplicatesTest : public testing::Test
{
protected:
    CliDuplicatesTest()
    {
        m_folder.Write("Settings.ini", kSettings);
        // Speeds come from the file names: 50 for both cameras here, 0 for those in
        // Fixed_Other_000.asc.
        m_folder.Write("asc/Fixed_Camera_050.asc", "4.5, 52.0, \"A1\", 1, 90\r\n"
                                                   "4.60000, 52.10000, \"B\"\r\n");
        // Distances to the lines above, at latitude 52: A1 again is 0.00005 degrees east (3.4 m)
        // and 0.00003 north (3.3 m), together about 4.8 m; B2 is 0.0001 degrees east, about 6.8 m.
        // The listing rounds these to 5 m and 7 m.
        m_folder.Write("asc/Fixed_Other_000.asc", "4.50005, 52.00003, \"A1 again\"\n"
                                                  "4.6001, 52.1, \"B2\", 1, 270\n");
        // Exactly where A1 stands but of type 3, so it must stay out of A1's group: a group does
        // not mix camera types.
        m_folder.Write("asc/RedLight_Camera_000.asc", "4.5, 52.0, \"red light\"\r\n");
        m_folder.MakeFolder("txt");
    }

    int Run(std::vector<std::string> arguments)
    {
        // --normal sets the mode on the command line, as nothing is written to the store here.
        arguments.insert(arguments.begin(), {"--program-folder", m_folder.Path(), "--normal"});
        m_out.str("");
        m_err.str("");
        return cli::RunCli(arguments, "/nonexistent", m_store, m_out, m_err);
    }

    // Needs a preceding Run with --json -, which makes standard output pure JSON. Text that does
    // not parse gives an empty object, whose missing keys read as 0 or as empty text.
    QJsonObject Json() const
    {
        const std::string text = m_out.str();
        return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
            .object();
    }

    // Reads what the latest export left on disk; a later Run that exports replaces it, so check it
    // before the next one.
    std::string Exported() const { return test::ReadBytes(m_folder / "txt/SpeedCamText.txt"); }

    test::TempFolder m_folder;
    MemoryUserSettingsStore m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(CliDuplicatesTest, ListsEachGroupKeptCameraFirst)
{
    ASSERT_EQ(Run({"duplicates"}), 0) << m_err.str();
    // Group 2 keeps the camera from the second file: its direction outweighs the speed of the
    // first one. The kept camera is thus not simply the one read first. The red-light camera is
    // among the 5 counted but in no group.
    EXPECT_EQ(m_out.str(),
              "group 1: 2 cameras\n"
              "  kept\tFixed_Camera_050.asc:1\t4.5000000,52.0000000\ttype 1\tspeed 50\tDirType 1"
              "\tdirection 90\n"
              "  duplicate\tFixed_Other_000.asc:1\t4.5000500,52.0000300\ttype 1\tspeed 0\t"
              "DirType 0\tdirection 0\t5 m\n"
              "group 2: 2 cameras\n"
              "  kept\tFixed_Other_000.asc:2\t4.6001000,52.1000000\ttype 1\tspeed 0\tDirType 1"
              "\tdirection 270\n"
              "  duplicate\tFixed_Camera_050.asc:2\t4.6000000,52.1000000\ttype 1\tspeed 50\t"
              "DirType 0\tdirection 0\t7 m\n"
              "2 group(s), 2 duplicate(s) among 5 camera(s) (radius 30 m, angle 30 degrees)\n");

    // A radius of 6 m lies between the two distances, 4.8 m and 6.8 m, so the pair of A1 stays a
    // group and the pair of B falls apart.
    ASSERT_EQ(Run({"duplicates", "--radius", "6", "--json", "-", "-q"}), 0) << m_err.str();
    const QJsonObject json = Json();
    EXPECT_EQ(json["command"].toString(), "duplicates");
    EXPECT_EQ(json["radius"].toDouble(), 6.0);
    // All cameras read are counted, whether or not they are in a group.
    EXPECT_EQ(json["cameras"].toInt(), 5);
    EXPECT_EQ(json["totals"].toObject()["duplicates"].toInt(), 1);
    const QJsonObject group = json["groups"].toArray()[0].toObject();
    EXPECT_EQ(group["kept"].toObject()["line"].toInt(), 1);
    EXPECT_EQ(group["kept"].toObject()["speed"].toString(), "50");
    const QJsonObject member = group["duplicates"].toArray()[0].toObject();
    EXPECT_EQ(member["file"].toString(), "Fixed_Other_000.asc");
    // The JSON gives the distance unrounded, where the listing says 5 m; the tolerance leaves room
    // for the way it is calculated.
    EXPECT_NEAR(member["metres"].toDouble(), 4.8, 0.2);
    EXPECT_EQ(json["verdict"].toString(), "done");
}

// The groups are written one at a time; the bytes must stay those of the whole document as
// Qt writes it (the order of keys, the blanks of each level, the numbers), with no group, one
// and two, to standard output and to a file alike. A name of Windows-1252 bytes shows that the
// text of a group is the document's own.
TEST_F(CliDuplicatesTest, JsonWrittenGroupByGroupIsTheWholeDocument)
{
    // A third pair, about 0.7 m apart, which gives a group at radii too small for the other two.
    // The byte E9 is é in Windows-1252.
    m_folder.Write("asc/Fixed_Caf\xe9_000.asc", "4.7, 52.2, \"C\"\n4.70001, 52.2, \"C\"\n");
    struct Row
    {
        const char* radius;
        qsizetype groups;
    };
    // The distances are about 0.7, 4.8 and 6.8 m, so 0.01 takes in no pair, 2 the first, 6 the
    // first two and 30 all three. 0.01 is also the smallest radius the option accepts.
    const Row rows[] = {{"0.01", 0}, {"2", 1}, {"6", 2}, {"30", 3}};
    for (const auto& [radius, groups] : rows) {
        SCOPED_TRACE(radius);
        ASSERT_EQ(Run({"duplicates", "--radius", radius, "--json", "-", "-q"}), 0) << m_err.str();
        // A copy, because the second Run below clears the stream and the file is compared with
        // this text.
        const std::string written = m_out.str();
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray(written.data(), static_cast<qsizetype>(written.size())));
        ASSERT_TRUE(document.isObject()) << written;
        EXPECT_EQ(document.object()["groups"].toArray().size(), groups);
        // Parsing and writing again gives Qt's own form of the same content, so any difference in
        // key order, indentation or number format shows up in the comparison.
        const QByteArray whole = document.toJson(QJsonDocument::Indented);
        EXPECT_EQ(written, std::string(whole.constData(), static_cast<std::size_t>(whole.size())));
        const std::string file = m_folder / "groups.json";
        ASSERT_EQ(Run({"duplicates", "--radius", radius, "--json", file, "-q"}), 0) << m_err.str();
        EXPECT_EQ(test::ReadBytes(file), written);
        if (groups == 3) {
            // In JSON the name is UTF-8, so the single byte E9 has become the two bytes C3 A9.
            EXPECT_NE(written.find("\"Fixed_Caf\xc3\xa9_000.asc\""), std::string::npos);
        }
    }
}

TEST_F(CliDuplicatesTest, ExportLeavesThemOutOnlyWhenAsked)
{
    // The cameras in the order the files are read, with coordinates spelled as in the source:
    // 4.60000 keeps its zeros.
    const std::string all = test::CrLfLines(
        {"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,1,90", "4.60000,52.10000,1,50,0,0",
         "4.50005,52.00003,1,0,0,0", "4.6001,52.1,1,0,1,270", "4.5,52.0,3,0,0,0"});
    ASSERT_EQ(Run({"export", "--json", "-", "-q"}), 0) << m_err.str();
    EXPECT_EQ(Exported(), all);
    // Without --drop-duplicates the key is absent, not 0, so a reader can tell that duplicates
    // were not looked for.
    EXPECT_FALSE(Json()["totals"].toObject().contains("leftOut"));

    const std::string report = m_folder / "report.tsv";
    ASSERT_EQ(Run({"export", "--drop-duplicates", "--report", report, "--json", "-", "-q"}), 0)
        << m_err.str();
    EXPECT_EQ(Exported(), test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,1,90",
                                           "4.6001,52.1,1,0,1,270", "4.5,52.0,3,0,0,0"}));
    const QJsonObject json = Json();
    EXPECT_EQ(json["totals"].toObject()["leftOut"].toInt(), 2);
    EXPECT_EQ(json["totals"].toObject()["exported"].toInt(), 3);
    // The first entry is type 1, to which both duplicates belong; the red-light camera of type 3
    // loses nothing.
    EXPECT_EQ(json["types"].toArray()[0].toObject()["leftOut"].toInt(), 2);
    // The summary joins all duplicates under one reason, while the report names the kept line and
    // the distance for each of them.
    EXPECT_EQ(json["passedOver"].toObject()["reasons"].toArray()[0].toObject()["reason"],
              "duplicate");
    const std::string tsv = test::ReadBytes(report);
    EXPECT_NE(tsv.find("Fixed_Camera_050.asc\t2\tduplicate of Fixed_Other_000.asc:2 (7 m)\t"
                       "4.60000, 52.10000, \"B\"\r\n"),
              std::string::npos)
        << tsv;
    EXPECT_NE(tsv.find("Fixed_Other_000.asc\t1\tduplicate of Fixed_Camera_050.asc:1 (5 m)\t"),
              std::string::npos)
        << tsv;
    EXPECT_NE(m_err.str().find("passed over: duplicate: 2"), std::string::npos) << m_err.str();

    // A radius under both distances leaves nothing out.
    ASSERT_EQ(Run({"export", "--drop-duplicates", "--radius=4", "-q"}), 0) << m_err.str();
    EXPECT_EQ(Exported(), all);
}

TEST_F(CliDuplicatesTest, WrongRadiusOrAngleIsAUsageError)
{
    struct Row
    {
        std::vector<std::string> arguments;
        const char* line;
    };
    // Each row breaks one rule: a radius below the smallest, a unit after the number, an angle
    // above 180, a radius with nothing to apply it to, a stray argument, and an option of another
    // command.
    const Row rows[] = {
        {{"duplicates", "--radius", "0"}, "--radius takes metres from 0.01 to 10000, not '0'"},
        {{"duplicates", "--radius", "30m"}, "--radius takes metres from 0.01 to 10000, not '30m'"},
        {{"duplicates", "--angle", "181"}, "--angle takes degrees from 0 to 180, not '181'"},
        {{"export", "--radius", "20"},
         "export takes --radius and --angle only with --drop-duplicates"},
        {{"duplicates", "extra"}, "duplicates takes no arguments, only options"},
        {{"classify", "--angle", "5"}, "classify does not take the option '--angle'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Status 2 is for a command line that is wrong in itself; a command that starts and then
        // fails gives 1.
        EXPECT_EQ(Run(row.arguments), 2);
        EXPECT_EQ(m_err.str(),
                  std::string("radarquill-cli: ") + row.line + "\nTry 'radarquill-cli --help'.\n");
    }
}

} // namespace
} // namespace rq
