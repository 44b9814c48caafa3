// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportWorkList.h"

#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rq {
namespace {

// Checks how a camera file's name yields its speed and how the catalogue becomes the export work
// list. The name tests pass their unit list directly. The others fill the fixture's state and
// folders first, then call BuildExportWorkList, which leaves its result in that same state.
const ItemList kUnits = {"mph", "kmh"};

// A unit ending comes off first, then the number at the very end counts: "UK_Cameras_50mph"
// becomes "UK_Cameras_50" and gives 50. "US_35mph_mph" still ends in an underscore after one
// removal, so it gives 0. The hyphen in "A-50" is not taken as a minus sign.
TEST(SpeedFromFileName, Table)
{
    // clang-format off
    const struct { const char* name; const char* speed; } cases[] = {
        {"Fixed_Camera_030", "30"},
        {"Mobile_Camera_130", "130"},
        {"UK_Cameras_50mph", "50"},
        {"FR_Radars_80KMH", "80"},
        {"Road 7", "7"},
        {"A-50", "50"},
        {"Cameras", "0"},
        {"RedLight_Camera_000", "0"},
        {"Speed_7.5", "7.5"},
        {"Limit_.5", "0.5"},
        {"5", "5"},
        {"", "0"},
        {"Cameras_1e2", "100"},
        {"US_35mph_mph", "0"},        // only one unit is removed
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeedFromFileName(c.name, kUnits), c.speed);
    }
}

TEST(SpeedFromFileName, AbsentUnitListCountsAsEmpty)
{
    EXPECT_EQ(SpeedFromFileName("Fixed_Camera_050", std::nullopt), "50");
    // With no unit to remove, the name ends in letters and the speed falls back to 0.
    EXPECT_EQ(SpeedFromFileName("UK_Cameras_50mph", std::nullopt), "0");
    EXPECT_EQ(SpeedFromFileName("UK_Cameras_50mph", ItemList{}), "0");
}

TEST(StripUnitSuffix, FirstEndingPatternInListOrder)
{
    EXPECT_EQ(StripUnitSuffix("UK_50MPH", kUnits), "UK_50");
    // Spaces around a pattern are ignored, so " mph " matches before "h" is tried.
    EXPECT_EQ(StripUnitSuffix("UK_50mph", {" mph ", "h"}), "UK_50");
    // List order decides, not length: "h" matches first and "mph" is never applied.
    EXPECT_EQ(StripUnitSuffix("UK_50mph", {"h", "mph"}), "UK_50mp");
    EXPECT_EQ(StripUnitSuffix("mph", {"xmph"}), "mph");
    // An empty pattern ends the search with the name unchanged.
    EXPECT_EQ(StripUnitSuffix("UK_50mph", {"", "mph"}), "UK_50mph");
}

using BuildExportWorkListTest = test::ExportFixture;

TEST_F(BuildExportWorkListTest, TypesInOrderExistingFilesOnly)
{
    // Added out of order on purpose: the list must come out by type, then by name within type 1.
    AddCameraFile(5, "Mobile_030", "");
    AddCameraFile(1, "b_Fixed_050", "");
    AddCameraFile(1, "a_Fixed_040", "");
    AddCameraFile(3, "Gone_080", "");
    AddCameraFile(3, "Upper_070", "", "Upper_070.ASC"); // found by its real file name
    std::filesystem::remove(m_folder / "asc/Gone_080.asc");
    // A leftover entry must vanish, because building replaces the list and does not add to it.
    m_state.exportWorkList.push_back({"stale", 1, "0"});

    ASSERT_TRUE(BuildExportWorkList(m_state));
    const std::string asc = m_folder / "asc/";
    ASSERT_EQ(m_state.exportWorkList.size(), 4u);
    const struct
    {
        std::string path;
        int type;
        std::string speed;
    } expected[] = {{asc + "a_Fixed_040.asc", 1, "40"},
                    {asc + "b_Fixed_050.asc", 1, "50"},
                    {asc + "Upper_070.ASC", 3, "70"},
                    {asc + "Mobile_030.asc", 5, "30"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_state.exportWorkList[i].path, expected[i].path);
        EXPECT_EQ(m_state.exportWorkList[i].fileType, expected[i].type);
        EXPECT_EQ(m_state.exportWorkList[i].speedText, expected[i].speed);
    }
}

TEST_F(BuildExportWorkListTest, FalseWhenNoListedFileExists)
{
    EXPECT_FALSE(BuildExportWorkList(m_state));
    AddCameraFile(2, "Gone", "");
    std::filesystem::remove(m_folder / "asc/Gone.asc");
    // This file exists on disk, but type 0 is not exported, so the list stays empty.
    AddCameraFile(0, "Unclassified", "");
    EXPECT_FALSE(BuildExportWorkList(m_state));
    EXPECT_TRUE(m_state.exportWorkList.empty());
}

TEST_F(BuildExportWorkListTest, DemonstrationFolders)
{
    m_state.dataFolder = m_folder / "demo";
    // The suffix is joined to the folder name, turning "asc" into "asc_demo/" below the data
    // folder.
    m_state.pathSuffix = "_demo/";
    m_folder.Write("demo/asc_demo/Fixed_050.asc", "");
    // Inserted directly because AddCameraFile would write to the plain asc folder.
    m_state.catalogue.Insert(1, {"Fixed_050", "Fixed_050.asc"});
    ASSERT_TRUE(BuildExportWorkList(m_state));
    EXPECT_EQ(m_state.exportWorkList[0].path, m_folder / "demo/asc_demo/Fixed_050.asc");
}

} // namespace
} // namespace rq
