// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportResults.h"

#include "core/DataFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks the export results table from its smallest pieces up to the file on disk. SevenFiles
// supplies the same counters to the table tests, so the results differ only by export mode and
// captions. The default captions are compared with a stored reference table, and the written file
// must hold those same bytes.
ExportCounters SevenFiles()
{
    // Slot 0 belongs to type 1: the German row for type 1 shows 3 files, 120 exported and 2
    // skipped.
    ExportCounters counters;
    counters.filesProcessed = {{3, 1, 0, 2, 1}};
    counters.camerasExported = {{120, 15, 0, 8, 40}};
    counters.camerasSkipped = {{2, 0, 0, 1, 0}};
    return counters;
}

TEST(ResultPieces, PadLabelHeadingAndCount)
{
    // The width includes the colon: four letters, five dots and the colon make 10.
    EXPECT_EQ(PadResultLabel("Type", 10), "Type.....:");
    EXPECT_EQ(PadResultLabel("", 3), "..:");
    EXPECT_EQ(PadResultLabel("Stationär", 12), "Stationär..:"); // nine characters, ten bytes
    EXPECT_EQ(FormatColumnHeading("Files"), "         Files");
    // A heading is right-aligned in 14 columns but keeps at least two spaces before it. These 12
    // characters just fill the column, and the 16 of "Exported Cameras" widen it to 18.
    EXPECT_EQ(FormatColumnHeading("Skipped Came"), "  Skipped Came");
    EXPECT_EQ(FormatColumnHeading("Exported Cameras"), "  Exported Cameras");
    EXPECT_EQ(FormatColumnHeading("Übersprungene Kameras"), "  Übersprungene Kameras");
    EXPECT_EQ(FormatColumnHeading("Geprüft"), "       Geprüft");
    EXPECT_EQ(FormatCount(0), "       0");
    EXPECT_EQ(FormatCount(-5), "      -5");
    EXPECT_EQ(FormatCount(12345678), "12345678");
    EXPECT_EQ(FormatCount(1234567890), "12345678"); // cut to its first eight digits
}

TEST(ExportResultsText, SevenFileExampleByteForByte)
{
    const std::string expected = test::ReadBytes(RQ_TEST_DATA "/SevenFilesResults.txt");
    ASSERT_NE(expected, "<missing>");
    EXPECT_EQ(ExportResultsText(SevenFiles(), ExportMode::ReplaceFile, cNamesClass{}), expected);
    EXPECT_EQ(ExportResultsText(SevenFiles(), ExportMode::SaveFileAs, cNamesClass{}), expected);
}

TEST(ExportResultsText, AppendModeSpeaksOfAppendedCameras)
{
    const std::string text =
        ExportResultsText(SevenFiles(), ExportMode::AppendToFile, cNamesClass{});
    EXPECT_NE(text.find("\r\nAppended Speed Camera Results...:  Files Processed  Appended Cameras"
                        "  Skipped Cameras\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Exported"), std::string::npos);
}

TEST(ExportResultsText, OtherCaptionsChangeTheWidth)
{
    test::TempFolder folder;
    // The # marks inside a caption are dropped from the output, and captions absent from this
    // file, such as "Skipped Cameras", keep their English text.
    folder.Write("lang/German.ini", "[Radarquill]\r\nLabelSpeedCameraType=Typ\r\n"
                                    "LabelType1Description=Station\xc3\xa4rer Blitzer\r\n"
                                    "FrameMainExported=Ergebnisse #der #exportierten Blitzer\r\n"
                                    "LabelFilesProcessed=Dateien\r\n");
    cNamesClass names;
    names.SetPath(folder / "lang/");
    names.SetSection("Radarquill");
    names.SetLanguage("German");
    names.SetEnabled(true);
    const std::string text = ExportResultsText(SevenFiles(), ExportMode::ReplaceFile, names);
    // W = 4 + 35, the length of the longest caption; umlauts count as one character.
    EXPECT_NE(
        text.find("\r\nErgebnisse der exportierten Blitzer...:       Dateien  Exported Cameras"
                  "  Skipped Cameras\r\n"),
        std::string::npos);
    // The label has 25 characters, so 13 dots and the colon bring it to the width of 39.
    EXPECT_NE(text.find("\r\nTyp 1 Station\xc3\xa4rer Blitzer.............:  "
                        "       3"
                        "               120                2\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n" + std::string(39 + 14 + 18 + 17, '-') + "\r\n"), std::string::npos);
}

TEST(WriteExportResultsFile, ReplacesTheFileOfTheDataFolder)
{
    test::TempFolder folder;
    AppState state;
    state.programFolder = folder.Path();
    state.dataFolder = folder / "demo";
    // The suffix plays no part in this path: the results file lies directly in the data folder.
    state.pathSuffix = "_demo/";
    state.exportCounters = SevenFiles();
    // The old text is longer than the new table, so a write that did not truncate would leave a
    // tail of dots.
    folder.Write("demo/Export Results.txt",
                 "an older table that is longer than the new one" + std::string(2000, '.'));
    ASSERT_TRUE(WriteExportResultsFile(state, cNamesClass{}));
    EXPECT_EQ(test::ReadBytes(folder / "demo/Export Results.txt"),
              test::ReadBytes(RQ_TEST_DATA "/SevenFilesResults.txt"));
    // A missing data folder is not created; the write reports false.
    state.dataFolder = folder / "missing";
    EXPECT_FALSE(WriteExportResultsFile(state, cNamesClass{}));
}

} // namespace
} // namespace rq
