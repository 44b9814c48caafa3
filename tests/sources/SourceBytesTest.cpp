// SPDX-License-Identifier: GPL-3.0-or-later
// Every reader of a text source reads the same from bytes held in memory as from the file.
#include "SourceFixture.h"

#include "sources/CsvReader.h"
#include "sources/GeoJsonReader.h"
#include "sources/GpxReader.h"
#include "sources/KmlReader.h"
#include "sources/OsmReader.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Reads fixtures twice, once through the file reader and once through the reader for bytes in
// memory, and expects both results to match in full. A table row pairs a fixture with the two
// functions for its format, which share one signature across formats so that a single loop can
// drive them. The file read comes first, as its request and its result serve as the measure for
// the second. A separate test does the same for a CSV text with awkward line ends.
struct BytesCase
{
    const char* fixture;
    SourceReadResult (*readFile)(const SourceReadRequest&);
    SourceReadResult (*readBytes)(std::string_view, const SourceReadRequest&);
};

// Calls the reader with exactly the two arguments of the table's function pointer, so that GPX
// fits the same column as the other formats.
SourceReadResult GpxBytes(std::string_view bytes, const SourceReadRequest& request)
{
    return ReadGpxBytes(bytes, request);
}

SourceReadResult GpxFile(const SourceReadRequest& request)
{
    return ReadGpxFile(request);
}

TEST(SourceBytes, ReadAsTheFileReads)
{
    // clang-format off
    const BytesCase cases[] = {
        {"Waypoints.gpx", &GpxFile, &GpxBytes},
        {"Course10.gpx", &GpxFile, &GpxBytes},
        {"Folders.kml", &ReadKmlFile, &ReadKmlBytes},
        {"Features.geojson", &ReadGeoJsonFile, &ReadGeoJsonBytes},
        {"Garmin.csv", &ReadCsvFile, &ReadCsvBytes},
        {"Header.csv", &ReadCsvFile, &ReadCsvBytes},
        {"Enforcement.osm", &ReadOsmFile, &ReadOsmBytes},
    };
    // clang-format on
    const auto settings = ShippedSettings();
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The request holds only a pointer to this, so it has to live until both reads of the row
        // are done.
        const SourceClassification classification(settings, c.fixture);
        SourceReadRequest request;
        request.path = Fixture(c.fixture);
        request.displayName = c.fixture;
        request.classification = &classification;
        const SourceReadResult fromFile = c.readFile(request);
        ASSERT_EQ(fromFile.status, SourceReadResult::Status::Read) << fromFile.Reason();
        // Two empty results would also be equal, so the comparison means something only if the
        // file gave cameras.
        ASSERT_FALSE(fromFile.cameras.empty());
        const std::string bytes = test::ReadBytes(request.path);
        // The path now leads nowhere, so a bytes reader that opened the file after all would fail.
        // The display name stays, as it is part of what both reads share.
        request.path = "/nonexistent/not-read";
        ExpectSameRead(c.readBytes(bytes, request), fromFile);
    }
}

// A CSV text's own line ends and byte-order mark, read from memory as the file reader reads
// them.
TEST(SourceBytes, CsvLineEndsAsTheFileReads)
{
    test::TempFolder folder;
    // A byte-order mark, CRLF and bare LF line ends, an empty line, a line break within quotes, a
    // latitude of 95 that lies outside the range, and a lone CR at the very end.
    const std::string csv = "\xEF\xBB\xBFlat;lon;name\r\n52,1;4,3;a\n\n52,2;4,4;\"b\r\nc\"\r\n"
                            "95;4;far\r\n52,3;4,5;last\r";
    SourceReadRequest request;
    request.path = folder.Write("list.csv", csv);
    request.displayName = "list.csv";
    const SourceReadResult fromFile = ReadCsvFile(request);
    ASSERT_EQ(fromFile.status, SourceReadResult::Status::Read) << fromFile.Reason();
    // The count is pinned so that the two readers cannot agree by both losing or both inventing
    // rows.
    EXPECT_EQ(fromFile.cameras.size(), 2u);
    ExpectSameRead(ReadCsvBytes(csv, request), fromFile);
}

} // namespace
} // namespace rq
