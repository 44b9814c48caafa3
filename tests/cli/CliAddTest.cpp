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

namespace rq::cli {
namespace {

using test::CrLfLines;
using test::ReadBytes;

// Runs the add command in-process on files and on standard input, then checks the exit status, the
// messages, the JSON results and the camera files written. Run hands its words and an optional
// input text to RunCli and returns the status and both outputs. The fixture gives each test its
// own program folder with the repository's Settings.ini, whose patterns classify the new files
// when a test exports them again. Folder and store last for the whole test, so a second Run sees
// what the first one wrote.
struct AddResult
{
    int status;
    std::string out;
    std::string err;
};

class CliAddTest : public ::testing::Test
{
protected:
    CliAddTest()
    {
        program.Write("Settings.ini", ReadBytes(RQ_SOURCE_DIR "/data/Settings.ini"));
        program.MakeFolder("asc");
    }

    AddResult Run(std::vector<std::string> words, const std::string& input = {})
    {
        words.insert(words.begin(), {"--program-folder", program.Path(), "--normal"});
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = RunCli(words, program.Path(), store, CliStreams{in, out, err, false});
        return {status, out.str(), err.str()};
    }

    test::TempFolder program;
    MemoryUserSettingsStore store;
};

// What the add writes, the export gives back with the source's type, speed and direction,
// whatever the name holds.
TEST_F(CliAddTest, TheExportGivesEveryAddedCameraItsTypeSpeedAndDirection)
{
    // A camera file already there must come through the add unchanged, which the last check
    // compares byte for byte.
    program.Write("asc/Mine_Fixed.asc", CrLfLines({"1.000000, 51.000000, \"mine\""}));
    const std::string json = program.Write("in/list.geojson",
                                           R"({"type":"FeatureCollection","features":[
            {"type":"Feature","geometry":{"type":"Point","coordinates":[5,52]},
             "properties":{"type":1,"speed":50,"dirtype":1,"direction":90,"name":"was mobile"}},
            {"type":"Feature","geometry":{"type":"Point","coordinates":[5.5,52.5]},
             "properties":{"type":4,"speed":120,"dirtype":2,"direction":45,"name":"A2"}}]})");
    const auto add = Run({"add", json});
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_NE(add.out.find("Fixed_Camera_list_050.asc  1"), std::string::npos) << add.out;
    const auto exported = Run({"export", "--save-as", program / "out.txt", "-q"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // GeoJSON puts longitude first, so [5,52] becomes 5.000000,52.000000. The rows run by type, 1
    // before 4; the camera of Mine_Fixed has no speed or direction, so it gets zeros. The name
    // "was mobile" does not change type 1.
    EXPECT_EQ(ReadBytes(program / "out.txt"),
              CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "5.000000,52.000000,1,50,1,90",
                         "1.000000,51.000000,1,0,0,0", "5.500000,52.500000,4,120,2,45"}));
    EXPECT_EQ(ReadBytes(program / "asc/Mine_Fixed.asc"),
              CrLfLines({"1.000000, 51.000000, \"mine\""}));
}

TEST_F(CliAddTest, AFileThatCannotBeReadFailsTheCommandWhileTheOthersAreAdded)
{
    const std::string bad = program.Write("in/bad.gpx", "<gpx><wpt");
    const std::string good = program.Write("in/good.csv", "lat,lon,type\r\n52,5,3\r\n");
    const auto run = Run({"add", bad, good, "--json", "-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("radarquill-cli: cannot add " + bad + ": line 1"), std::string::npos)
        << run.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["command"].toString(), "add");
    EXPECT_EQ(json["verdict"].toString(), "incomplete");
    const QJsonArray sources = json["sources"].toArray();
    ASSERT_EQ(sources.size(), 2);
    // The sources stand in the order of the command line, and the unreadable one keeps its entry,
    // with added false.
    EXPECT_FALSE(sources[0].toObject()["added"].toBool());
    EXPECT_TRUE(sources[1].toObject()["added"].toBool());
    EXPECT_EQ(sources[1].toObject()["format"].toString(), "csv");
    EXPECT_EQ(json["totals"].toObject()["cameras"].toInt(), 1);
    EXPECT_EQ(ReadBytes(program / "asc/RedLight_Camera_good_000.asc").substr(0, 1), ";");
}

TEST_F(CliAddTest, StandardInputIsAddedUnderTheNameStdin)
{
    const auto run = Run({"add", "--format", "csv", "-", "-q"}, "-0.1,51.5,\"Camera@40\"\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The @40 in the quoted name is taken as the speed: it gives the 040 of the file name and
    // leaves Camera as the name.
    EXPECT_NE(ReadBytes(program / "asc/stdin_040.asc").find(", \"Camera\", 0, 0\r\n"),
              std::string::npos);
}

} // namespace
} // namespace rq::cli
