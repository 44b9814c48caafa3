// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/CameraLineEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace rq {
namespace {

// Pins down the helpers that write and rewrite camera lines as text, from single numbers and names
// up to whole records, edits of existing lines and file names. Each test passes literal input to
// free functions and compares the exact result, so the tests share no state and can run in any
// order. Table tests name the current row in a trace, since EXPECT checks carry on after a
// failure. Where a line cannot be edited as a camera line, the expected result is an empty
// optional, not an unchanged line.
TEST(CameraLineEdit, CoordinatesHaveSixDecimals)
{
    struct Row
    {
        // Digits past the sixth decimal test the rounding: -179.9999996 becomes -180.000000. 1e300
        // is finite, yet gives the same "nan" as a real NaN.
        double value;
        const char* text;
    };
    // clang-format off
    const Row rows[] = {
        {0.0, "0.000000"}, {52.0, "52.000000"}, {4.5, "4.500000"}, {-0.1234567, "-0.123457"},
        {-179.9999996, "-180.000000"}, {13.0000004, "13.000000"}, {0.0000005, "0.000001"},
        {-0.0000004, "0.000000"}, // rounds to zero: no "-0"
        {180.0, "180.000000"}, {-90.0, "-90.000000"}, {123.456789, "123.456789"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"}, {1e300, "nan"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FormatCoordinate(row.value), row.text);
    }
}

TEST(CameraLineEdit, EditablePlacesAreThoseTheExportTakes)
{
    EXPECT_TRUE(IsEditablePlace(4.5, 52.0));
    EXPECT_TRUE(IsEditablePlace(-180.0, -90.0));
    // Rounds to 180.000001 at six decimals, one step past the limit.
    EXPECT_FALSE(IsEditablePlace(180.0000006, 52.0));
    EXPECT_FALSE(IsEditablePlace(4.5, 90.000001));
    // Latitude 0, also after rounding to six decimals: the export would drop the camera.
    EXPECT_FALSE(IsEditablePlace(4.5, 0.0));
    EXPECT_FALSE(IsEditablePlace(4.5, 0.0000004));
    // Every ordered comparison with NaN is false, so a check that only rejects values beyond a
    // limit would let it through.
    EXPECT_FALSE(IsEditablePlace(std::nan(""), 52.0));
}

TEST(CameraLineEdit, NamesAreCleanedAsTheImportCleansThem)
{
    struct Row
    {
        const char* in;
        const char* out;
    };
    // The literal is split after \xdf because a hex escape takes in all hex digits that follow,
    // including the "e". CR and LF together leave one blank.
    const Row rows[] = {
        {"Main Street", "Main Street"},
        {"  A1,  km 12 ", "A1; km 12"},
        {"say \"cheese\"", "say 'cheese'"},
        {"two\r\nlines\tand tab", "two lines and tab"},
        {"Stra\xdf"
         "e",
         "Stra\xdf"
         "e"},
        {"", ""},
        {",", ";"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(CleanCameraName(row.in), row.out);
    }
}

TEST(CameraLineEdit, RecordTextFollowsTheLayout)
{
    // The name holds quotes and a comma, so each record also shows that the name is cleaned before
    // it is quoted.
    const EditedCamera camera{4.5, 52.25, "A \"b\", c", "1", "270"};
    EXPECT_EQ(CameraRecordText(camera, SourceStructure::Basic),
              "4.500000, 52.250000, \"A 'b'; c\"");
    EXPECT_EQ(CameraRecordText(camera, SourceStructure::Unread),
              "4.500000, 52.250000, \"A 'b'; c\"");
    EXPECT_EQ(CameraRecordText(camera, SourceStructure::DirTypeFirst),
              "4.500000, 52.250000, \"A 'b'; c\", 1, 270");
    EXPECT_EQ(CameraRecordText(camera, SourceStructure::DirectionFirst),
              "4.500000, 52.250000, \"A 'b'; c\", 270, 1");
}

TEST(CameraLineEdit, MovingALineReplacesOnlyItsCoordinates)
{
    struct Row
    {
        const char* label;
        const char* line;
        // Empty when the line is no camera line; three and five fields are accepted, four are not.
        std::optional<std::string> moved;
    };
    const Row rows[] = {
        {"Usual", "4.5, 52.0, \"n\", 1, 90", "1.000000, 2.500000, \"n\", 1, 90"},
        {"BlanksAndTightCommasKept", "  4.5 ,52.0,   \"n\"  junk",
         "  1.000000 ,2.500000,   \"n\"  junk"},
        {"InvalidCoordinatesStillACameraLine", "abc, def, \"n\"", "1.000000, 2.500000, \"n\""},
        {"Comment", "; 4.5, 52.0, \"n\"", std::nullopt},
        {"Empty", "", std::nullopt},
        {"FourFields", "4.5, 52.0, \"n\", 1", std::nullopt},
        {"Unclosed", "4.5, 52.0, \"n", std::nullopt},
        {"QuotedFirstIsAComment", "\"4.5\", 52.0, \"n\"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(WithCoordinates(row.line, 1.0, 2.5), row.moved);
    }
}

TEST(CameraLineEdit, CorrectingTextsKeepsThePlaceAsWritten)
{
    // The place 0, 0 occurs in none of the lines, so coordinates wrongly taken from the camera
    // would show up.
    const EditedCamera camera{0, 0, "new", "2", "45"};
    EXPECT_EQ(WithCameraTexts("4.5,52.0,\"old\"", camera, SourceStructure::DirTypeFirst),
              "4.5, 52.0, \"new\", 2, 45");
    EXPECT_EQ(WithCameraTexts("4.5, 52.0, \"old\", 1, 90", camera, SourceStructure::DirectionFirst),
              "4.5, 52.0, \"new\", 45, 2");
    // A layout without direction fields keeps the ones the line has.
    EXPECT_EQ(WithCameraTexts("4.5, 52.0, \"old\", 1, 90", camera, SourceStructure::Basic),
              "4.5, 52.0, \"new\", 1, 90");
    EXPECT_EQ(WithCameraTexts("# 4.5, 52.0, \"old\"", camera, SourceStructure::DirTypeFirst),
              std::nullopt);
}

TEST(CameraLineEdit, PartsOfACameraLine)
{
    const auto parts = CameraPartsOfLine("4.5, 52.0, \"Main, Street\", 1, 90");
    // Stops the test here if the optional is empty, as the lines below dereference it.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->x, "4.5");
    EXPECT_EQ(parts->name, "Main, Street");
    EXPECT_TRUE(parts->fiveFields);
    EXPECT_EQ(parts->fifth, "90");
    EXPECT_FALSE(CameraPartsOfLine("4.5, 52.0"));
}

TEST(CameraLineEdit, CollectionFilesAreNamedAsTheImportNamesThem)
{
    EXPECT_EQ(CollectionFileName(1, "50"), "Fixed_Camera_050.asc");
    EXPECT_EQ(CollectionFileName(4, "130"), "Section_Camera_130.asc");
    EXPECT_EQ(CollectionFileName(5, ""), "Mobile_Camera_000.asc");
    // A fractional speed is rounded before padding to three digits: 49.6 gives 050.
    EXPECT_EQ(CollectionFileName(2, "49.6"), "RedSpeed_Camera_050.asc");
}

TEST(CameraLineEdit, DirectionFieldsAreWholeNumbers)
{
    EXPECT_TRUE(IsDirectionFieldText("0"));
    EXPECT_TRUE(IsDirectionFieldText("359"));
    EXPECT_FALSE(IsDirectionFieldText(""));
    EXPECT_FALSE(IsDirectionFieldText("-1"));
    EXPECT_FALSE(IsDirectionFieldText("1.5"));
    // Ten digits are refused although this value would still fit a 32-bit int.
    EXPECT_FALSE(IsDirectionFieldText("1234567890"));
}

} // namespace
} // namespace rq
