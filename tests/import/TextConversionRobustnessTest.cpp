// SPDX-License-Identifier: GPL-3.0-or-later
// Cases found by fuzzing the text conversion (fuzz/TextConversionFuzzer.cpp).
#include "import/TextConversion.h"

#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

using test::CrLfLines;
using test::ReadBytes;

class TextConversionRobustnessTest : public ::testing::Test
{
protected:
    TextConversionRobustnessTest() { data.MakeFolder("asc"); }

    std::unique_ptr<TextConversion> Import(std::string_view source)
    {
        data.Write("import/txt/cams.txt", source);
        auto conversion = std::make_unique<TextConversion>(
            data / "import/txt", data / "asc",
            std::make_shared<cSettingsClass>(
                cSettingsClass::FromText("[Settings]\nSourceStructure=2\n")),
            observer);
        conversion->ReadTextSources();
        conversion->CollectSpeeds();
        conversion->WriteTypeFiles();
        return conversion;
    }

    test::TempFolder data;
    NullImportObserver observer;
};

// A CR that is not part of a line end would be copied into the camera file and split a record
// line in two there; such a record is refused and counted, the others are written.
TEST_F(TextConversionRobustnessTest, StrayCarriageReturnInACopiedFieldIsSkipped)
{
    const auto conversion = Import("4.5,52.5,1,50,1,90\r\r\n" // CR CR LF line end
                                   "4.6,5\r2.6,1,50,0,0\r\n"  // CR inside Y
                                   "4.7,52.7,1,50\r\r\n"      // CR only in SPEED: kept
                                   "4.8,52.8,1,50,2,180\r\n");
    EXPECT_EQ(conversion->SkippedRecords(), 2);
    EXPECT_EQ(conversion->CamerasRead(), 2);
    EXPECT_EQ(ReadBytes(data / "asc/Fixed_Camera_050.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with DirType and "
                         "Direction).",
                         "", "4.7, 52.7, \"Fixed Camera\", 0, 0",
                         "4.8, 52.8, \"Fixed Camera\", 2, 180"}));
}

// Empty and all-blank fields have no bytes to copy; the record is still stored and written.
TEST_F(TextConversionRobustnessTest, EmptyFieldsAreStoredAsEmpty)
{
    const auto conversion = Import(" ,   ,2,30,,\r\n");
    EXPECT_EQ(conversion->CamerasRead(), 1);
    EXPECT_EQ(ReadBytes(data / "asc/RedSpeed_Camera_030.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with DirType and "
                         "Direction).",
                         "", ", , \"RedSpeed Camera\", , "}));
}

} // namespace
} // namespace rq
