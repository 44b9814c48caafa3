// SPDX-License-Identifier: GPL-3.0-or-later
// What this program writes for devices reads back with every field the format holds.
#include "SourceFixture.h"

#include "devices/DeviceExport.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rq {
namespace {

using test::CrLfLines;
using test::TempFolder;

// Exports two cameras to a device format with RunDeviceExport, reads the written files back with
// the matching source reader and compares the fields. Each RoundTripCase pairs the format written
// with the one it is read as, and says whether directions survive. The cameras differ in type,
// speed, direction and name, so a swapped or lost field shows.
struct RoundTripCase
{
    // Becomes the suffix of the test's name, so gtest requires it to be unique and made of
    // letters, digits and underscores.
    const char* name;
    DeviceFormat format;
    SourceFormat readAs;
    bool directions; // the format holds DirType and Direction
};

class DeviceRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(DeviceRoundTrip, EveryWrittenFieldComesBack)
{
    const RoundTripCase& c = GetParam();
    TempFolder folder;
    const std::string header =
        "; Generic Ascii file created by Radarquill. (Extended with DirType and Direction).";
    const std::string fixed =
        folder.Write("asc/Fixed_Camera_050.asc",
                     CrLfLines({header, "", "4.900000, 52.300000, \"A1 north\", 1, 90"}));
    // The literal is split after \xDF because the following e is a hex digit and would be taken
    // into the escape. The byte lies outside ASCII, so the name also tests the character encoding
    // on both ways.
    const std::string mobile =
        folder.Write("asc/Mobile_Camera_000.asc", CrLfLines({header, "",
                                                             "5.100000, 52.400000, \"Stra\xDF"
                                                             "e\", 2, 45"}));
    DeviceExportRequest request;
    request.format = c.format;
    // Some formats write a folder of files, the others a single file that needs the format's own
    // extension.
    request.target = InfoOf(c.format).folderTarget
                         ? folder / "out"
                         : folder / ("out" + std::string(InfoOf(c.format).extension));
    // Type and speed are given here, since the camera lines themselves hold neither.
    request.workList = {{fixed, 1, "50"}, {mobile, 5, "0"}};
    request.settings = ShippedSettings();
    const DeviceExportResult written = RunDeviceExport(request);
    ASSERT_TRUE(written.Succeeded()) << DeviceExportFailureText(written);

    std::vector<CameraRecord> cameras;
    for (const std::string& file : written.files) {
        const std::string name = file.substr(file.rfind('/') + 1);
        // The folder formats write an icon beside each file.
        if (!EndsWithIgnoringCase(name, InfoOf(c.format).extension))
            continue;
        const auto read = ReadWithShippedSettings(c.readAs, file, name);
        ASSERT_EQ(read.status, SourceReadResult::Status::Read) << name << ": " << read.Reason();
        cameras.insert(cameras.end(), read.cameras.begin(), read.cameras.end());
    }
    // The order of the files depends on the format; the types 1 and 5 differ, so sorting by type
    // gives one definite order.
    std::sort(cameras.begin(), cameras.end(),
              [](const CameraRecord& a, const CameraRecord& b) { return a.type < b.type; });
    std::vector<ExpectedCamera> expected = {{4.9, 52.3, 1, 50, 1, 90, "A1 north", 0},
                                            {5.1, 52.4, 5, 0, 2, 45,
                                             "Stra\xDF"
                                             "e",
                                             0}};
    // A format without direction fields must read back as zeros, not as leftover values.
    if (!c.directions) {
        for (ExpectedCamera& e : expected)
            e.dirType = e.direction = 0;
    }
    ExpectCameras(cameras, expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Formats, DeviceRoundTrip, ::testing::Values(
    RoundTripCase{"Gpx", DeviceFormat::Gpx, SourceFormat::Gpx, true},
    RoundTripCase{"Kml", DeviceFormat::Kml, SourceFormat::Kml, true},
    RoundTripCase{"GeoJson", DeviceFormat::GeoJson, SourceFormat::GeoJson, true},
    RoundTripCase{"GarminCsv", DeviceFormat::GarminCsv, SourceFormat::Csv, false},
    RoundTripCase{"Ov2", DeviceFormat::Ov2, SourceFormat::Ov2, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace rq
