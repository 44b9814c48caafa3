// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/MapCameras.h"

#include "map/WebMercator.h"

#include "export/ExportPass.h"
#include "export/ExportTestSupport.h"
#include "export/ExportWorkList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rq {
namespace {

// Lines of every kind the export meets: records of both layouts, names of other types,
// skipped and dropped lines, comments, a quoted direction, a long line.
std::string MixedCameraFile()
{
    return test::CrLfLines({
        "; Generic Ascii file created by Radarquill. (Extended with DirType and Direction).",
        "",
        "4.89012, 52.37403, \"plain\", 1, 90",
        "  4.90000 ,52.38000,\"red light here\"",
        "5.1, 52.1, \"mobile unit\", 0, 45",
        "5.2, 52.2, \"x\", 2, 270, 7",
        "5.3, 52.3, \"no point\", 1",
        "5, 52, \"whole numbers\"",
        "10.05, 0.0, \"dropped\"",
        "5.5, 0.0, \"skipped\"",
        "# 5.6, 52.6, \"comment\"",
        "5.7, 52.7, \"quoted direction\", \"1\", \"180\"",
        "-0.12345, 51.5, \"" + std::string(300, 'a') + "\", 3, 10",
        "+5.8, -33.9, \"section control\", 1, -30",
        "6.1e0, 1.5E1, \"exponent\"",
    });
}

class MapCamerasTest : public test::ExportFixture
{
};

// Every camera the export writes is on the map, with the same coordinates, type, speed and
// direction fields, in the same order; nothing else is.
TEST_F(MapCamerasTest, AgreesWithTheExport)
{
    AddCameraFile(1, "Cameras_50", MixedCameraFile());
    AddCameraFile(5, "Other_30kmh", "7.1, 50.1, \"fixed camera\"\r\n7.2, 50.2, \"y\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    std::istringstream records(test::ReadBytes(Target()));
    std::string line;
    std::getline(records, line); // header
    std::vector<std::string> expected;
    while (std::getline(records, line))
        expected.push_back(line.substr(0, line.size() - 1)); // without the CR

    MapCameraSet set;
    const MapLoadResult result =
        LoadMapCameras(MapFilesOfLastExport(m_state), *m_state.settings, set);
    EXPECT_EQ(result.filesRead, 2u);
    EXPECT_TRUE(result.unreadable.empty());
    std::vector<std::string> got;
    for (const MapCamera& c : set.Cameras()) {
        const MapCameraText t = set.TextOf(c);
        got.push_back(std::string(t.x) + "," + std::string(t.y) + "," + std::to_string(c.type) +
                      "," + set.FileOf(c).speedText + "," + std::string(t.dirType) + "," +
                      std::string(t.direction));
    }
    EXPECT_EQ(got, expected);
}

TEST_F(MapCamerasTest, LinesNamesAndDirections)
{
    AddCameraFile(1, "Cameras_50", MixedCameraFile());
    ASSERT_TRUE(BuildExportWorkList(m_state));
    MapCameraSet set;
    LoadMapCameras(MapFilesOfLastExport(m_state), *m_state.settings, set);
    struct Row
    {
        std::uint32_t line;
        int type;
        std::string name;
        bool arrow;
        float direction;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {3,  1, "\"plain\"",            true,  90.0f},
        {4,  3, "\"red light here\"",   false, 0.0f},
        {5,  5, "\"mobile unit\"",      false, 0.0f},   // DirType 0: no arrow
        {12, 1, "\"quoted direction\"", false, 0.0f},   // DirType "1" with its quotes
        {13, 1, "\"" + std::string(300, 'a') + "\"", true, 10.0f},
        {14, 4, "\"section control\"",  true,  330.0f}, // -30 degrees
        {15, 1, "\"exponent\"",         false, 0.0f},
    };
    // clang-format on
    ASSERT_EQ(set.Size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].line);
        const MapCamera& c = set.Cameras()[i];
        EXPECT_EQ(c.line, rows[i].line);
        EXPECT_EQ(c.type, rows[i].type);
        EXPECT_EQ(set.TextOf(c).name, rows[i].name);
        EXPECT_EQ((c.flags & MapCamera::kHasDirection) != 0, rows[i].arrow);
        if (rows[i].arrow) {
            EXPECT_FLOAT_EQ(c.direction, rows[i].direction);
        }
        EXPECT_EQ(set.FileOf(c).name, "Cameras_50.asc");
    }
    // +5.8, -33.9 in the southern hemisphere; 6.1e0, 1.5E1 read whole.
    EXPECT_NEAR(ToLonLat({set.Cameras()[5].WorldX(), set.Cameras()[5].WorldY()}).lat, -33.9, 1e-6);
    EXPECT_NEAR(ToLonLat({set.Cameras()[6].WorldX(), 0.5}).lon, 6.1, 1e-6);
}

// An unclassified file: its cameras take a type only from their names; a missing file is
// named, the others still read.
TEST_F(MapCamerasTest, UnclassifiedAndMissingFiles)
{
    m_folder.Write("asc/Loose.asc", "7.1, 50.1, \"red speed\"\r\n7.2, 50.2, \"y\"\r\n");
    const MapFile loose = MapFileOfEntry(m_state, {"Loose", "Loose.asc"}, 0);
    EXPECT_EQ(loose.fileType, 0);
    EXPECT_EQ(loose.speedText, "0");
    const MapFile fast = MapFileOfEntry(m_state, {"Road_130kmh", "Road_130kmh.asc"}, 2);
    EXPECT_EQ(fast.speedText, "130");
    EXPECT_EQ(fast.fileType, 2);
    MapCameraSet set;
    const MapLoadResult result = LoadMapCameras({loose, fast}, *m_state.settings, set);
    EXPECT_EQ(result.filesRead, 1u);
    EXPECT_EQ(result.unreadable, std::vector<std::string>{fast.path});
    ASSERT_EQ(set.Size(), 2u);
    EXPECT_EQ(set.Cameras()[0].type, 2);
    EXPECT_EQ(set.Cameras()[1].type, 0);
}

// Lines the export passed over that still give a place are shown, marked; the others not.
TEST(AddPassedOverLine, Table)
{
    struct Row
    {
        const char* text;
        bool added;
    };
    // clang-format off
    const Row rows[] = {
        {"5, 52, \"whole numbers\"", true},
        {"4.9, 52.3, \"x\", 1", true},           // four fields
        {"  4.9 , 52.3 ", true},                   // no name
        {"5.5, 0.0, \"on the equator\"", true},
        {"190.0, 52.3, \"too far east\"", false},
        {"4.9, 91, \"beyond the pole\"", false},
        {"4.9, x, \"y\"", false},
        {"4.9", false},
        {"\"4.9\", 52.3", false},
        {"", false},
    };
    // clang-format on
    MapCameraSet set;
    const std::uint32_t file = set.AddFile({"/x/A.asc", "A.asc", 3, "0"});
    std::uint32_t line = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::size_t before = set.Size();
        EXPECT_EQ(AddPassedOverLine(set, file, ++line, 3, row.text), row.added);
        EXPECT_EQ(set.Size(), before + (row.added ? 1 : 0));
        if (row.added) {
            const MapCamera& c = set.Cameras().back();
            EXPECT_EQ(c.flags & MapCamera::kSkipped, MapCamera::kSkipped);
            EXPECT_EQ(c.type, 3);
            EXPECT_EQ(c.line, line);
        }
    }
}

// Many files are read side by side; the cameras still stand in file and line order, each
// with its own file, and a missing file in the middle costs only its own cameras.
TEST_F(MapCamerasTest, ManyFilesStayInOrder)
{
    std::vector<MapFile> files;
    std::vector<std::string> expected;
    for (int f = 0; f < 12; ++f) {
        const std::string name = "File" + std::to_string(f) + ".asc";
        std::string text;
        for (int i = 0; i < 50 * (f + 1); ++i) {
            const std::string x = std::to_string(f) + "." + std::to_string(1000 + i);
            text += x + ", 50.5, \"c\"\r\n";
            if (f != 5)
                expected.push_back(name + " " + x + " " + std::to_string(i + 1));
        }
        if (f != 5)
            m_folder.Write("asc/" + name, text);
        files.push_back({m_folder / ("asc/" + name), name, 1, "0"});
    }
    MapCameraSet set;
    const MapLoadResult result = LoadMapCameras(files, *m_state.settings, set);
    EXPECT_EQ(result.filesRead, 11u);
    EXPECT_EQ(result.unreadable, std::vector<std::string>{files[5].path});
    std::vector<std::string> got;
    for (const MapCamera& c : set.Cameras())
        got.push_back(set.FileOf(c).name + " " + std::string(set.TextOf(c).x) + " " +
                      std::to_string(c.line));
    EXPECT_EQ(got, expected);
}

// The lines a report names join the cameras of their files, with each file's type.
TEST(AddPassedOverLines, ByTheirFilesPath)
{
    MapCameraSet set;
    set.AddFile({"/x/A.asc", "A.asc", 2, "0"});
    set.AddFile({"/x/B.asc", "B.asc", 4, "0"});
    const std::vector<PassedOverLine> lines = {
        {"/x/B.asc", 7, "5, 52, \"whole\""},
        {"/x/C.asc", 3, "5.1, 52.1, \"not shown\""},
        {"/x/A.asc", 9, "5.2, 52.2, \"a\", 1"},
        {"/x/A.asc", 10, "no place here"},
    };
    EXPECT_EQ(AddPassedOverLines(set, lines), 2u);
    ASSERT_EQ(set.Size(), 2u);
    EXPECT_EQ(set.FileOf(set.Cameras()[0]).name, "B.asc");
    EXPECT_EQ(set.Cameras()[0].type, 4);
    EXPECT_EQ(set.Cameras()[0].line, 7u);
    EXPECT_EQ(set.FileOf(set.Cameras()[1]).name, "A.asc");
    EXPECT_EQ(set.Cameras()[1].type, 2);
}

TEST(ReadCoordinate, Table)
{
    struct Row
    {
        const char* text;
        bool ok;
        double value;
    };
    // clang-format off
    const Row rows[] = {
        {"4.89012", true, 4.89012}, {"-0.5", true, -0.5}, {"+5.8", true, 5.8},
        {"1.5E1", true, 15.0}, {"", false, 0}, {"+", false, 0}, {"++1.0", false, 0},
        {"1.0x", false, 0}, {"\"1.0\"", false, 0}, {"inf", false, 0}, {"nan", false, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        double value = 0.0;
        EXPECT_EQ(ReadCoordinate(row.text, value), row.ok);
        if (row.ok) {
            EXPECT_DOUBLE_EQ(value, row.value);
        }
    }
}

} // namespace
} // namespace rq
