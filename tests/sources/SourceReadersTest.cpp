// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFixture.h"

#include "sources/CsvReader.h"
#include "sources/SourceFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rq {
namespace {

using test::TempFolder;

// Runs the camera source readers over fixtures and over bytes made up in the tests, and checks
// what they return: the cameras in order, the reasons for entries passed over, or a failure
// without cameras. Two tables drive parameterised tests, one for good sources and one for sources
// that must be refused. Most reads go through ReadWithShippedSettings, which names the format
// outright; detecting the format is tested apart from reading. The remaining tests build their own
// input for what a table row cannot express, such as a converted file or a stop request.
struct ReaderCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    SourceFormat format;
    const char* fixture;
    std::vector<ExpectedCamera> cameras;
    // One reason for each entry passed over, in the order of the report, repeats included.
    std::vector<std::string> passedOverReasons;
};

// clang-format off
const ReaderCase kReaderCases[] = {
    {"GpxOwnFieldsWinAndNamesComeBackInTheCodePage", SourceFormat::Gpx, "Waypoints.gpx", {
        // rq: fields over <type> and <name>; the speed given, so the name keeps its words.
        {-0.12, 51.5, 4, 60, 1, 90, "A1, north \"bridge\"", 5},
        // Speed from the end of the name, type from its text ("mobile").
        {-0.2, 51.6, 5, 30, 0, 0, "Mobile van", 14},
        // <type> caption; UTF-8 into Windows-1252, an arrow the page lacks as '?'.
        {-0.3, 51.7, 3, 0, 0, 0, "Stra\xDF" "e?", 15}},
     {"coordinates", "coordinates"}},
    {"Gpx10CourseIsTheDirectionOfTravel", SourceFormat::Gpx, "Course10.gpx", {
        {11.5, 48.1, 0, 80, 1, 272, "Camera", 3}}, {}},
    {"KmlFolderGivesTheTypeAndExtendedDataComesBack", SourceFormat::Kml, "Folders.kml", {
        {4.9, 52.3, 3, 50, 0, 0, "Corner", 6},
        {5.1, 52.4, 5, 0, 2, 45, "Kept 70", 7},
        {5.2, 52.5, 0, 30, 0, 0, "Outside", 16}},
     {"no point"}},
    {"GeoJsonOwnPropertiesAndOpenStreetMapTags", SourceFormat::GeoJson, "Features.geojson", {
        {13.4, 52.5, 2, 50, 1, 180, "Kreuzung M\xFCller", 1},
        // 30 mph; facing north-east, so it measures traffic going south-west.
        {13.5, 52.6, 1, 48, 1, 225, "", 2},
        {13.6, 52.7, 2, 0, 0, 0, "", 3},
        {13.8, 52.9, 0, 70, 0, 0, "Geometry after properties", 6}},
     {"enforcement toll", "no point"}},
    {"GarminLinesWithSpeedAfterTheAt", SourceFormat::Csv, "Garmin.csv", {
        {-0.12345, 51.5, 0, 50, 0, 0, "A1 north", 1},
        {2.35, 48.85, 0, 0, 0, 0, "Paris, rue \"X\"", 2}},
     {"coordinates"}},
    {"CsvWithHeaderSemicolonsAndDecimalCommas", SourceFormat::Csv, "Header.csv", {
        {4.3, 52.1, 1, 50, 1, 90, "Brug", 2},
        {4.4, 52.2, 5, 0, 0, 0, "Brug twee", 3}},
     {"unclosed quote"}},
    {"OpenStreetMapXml", SourceFormat::Osm, "Enforcement.osm", {
        // Relations first: 60 mph on the device node, north from its from node; the node's
        // name fills in, its own 30 loses.
        {8.3, 50.3, 1, 97, 1, 0, "Merged", 200},
        // A section at its from node, towards its to node.
        {8.6, 50.6, 4, 100, 1, 90, "Tunnel", 201},
        // A device way stands at its first node.
        {8.7, 50.7, 3, 0, 0, 0, "", 203},
        // Facing east (90): it measures the traffic going west.
        {8.0, 50.0, 1, 50, 1, 270, "Hauptstra\xDF" "e", 1},
        // forward along a way going east; backward on one going north.
        {8.1, 50.1, 1, 0, 1, 90, "", 2},
        {8.2, 50.2, 1, 0, 1, 180, "", 3},
        // Facing NNE (22.5°) gives 202.5, rounded.
        {8.4, 50.4, 1, 0, 1, 203, "", 5},
        {8.5, 50.5, 1, 0, 0, 0, "", 6}},
     {"enforcement check"}},
};
// clang-format on

class SourceReaders : public ::testing::TestWithParam<ReaderCase>
{
};

// Runs once per row of kReaderCases. The fixture's name also serves as the source name, so it can
// take part in finding a type.
TEST_P(SourceReaders, ReadEveryFieldByTheRules)
{
    const ReaderCase& c = GetParam();
    const SourceReadResult result =
        ReadWithShippedSettings(c.format, Fixture(c.fixture), c.fixture);
    ASSERT_EQ(result.status, SourceReadResult::Status::Read) << result.Reason();
    // A fatal failure inside the helper does not end this test, so the reasons are still compared
    // afterwards.
    ExpectCameras(result.cameras, c.cameras);
    std::vector<std::string> reasons;
    for (const PassReportEntry& e : result.passedOver.Entries())
        reasons.push_back(e.reason);
    // Comparing whole lists makes order and repeats count: Waypoints.gpx has to report
    // "coordinates" twice.
    EXPECT_EQ(reasons, c.passedOverReasons);
}

// The table stands above this in the same file, so it is filled before its rows are copied from it
// at start-up.
INSTANTIATE_TEST_SUITE_P(Formats, SourceReaders, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Converts the XML fixture with osmium and expects the binary form to give the same cameras as the
// XML it was made from.
TEST(SourceReaders, OpenStreetMapPbfReadsAsItsXml)
{
    // The tool's path is fixed when the tests are built; an empty one skips the test rather than
    // failing it.
    if (std::string(RQ_OSMIUM_TOOL).empty())
        GTEST_SKIP() << "osmium-tool is not installed";
    TempFolder folder;
    const std::string pbf = folder / "Enforcement.osm.pbf";
    // The command runs through the shell with the file paths in single quotes, so a path must not
    // contain one itself. The tool's error output lands in osmium.log in the temporary folder.
    const std::string command = std::string(RQ_OSMIUM_TOOL) + " cat -O -o '" + pbf + "' '" +
                                Fixture("Enforcement.osm") + "' 2>'" + (folder / "osmium.log") +
                                "'";
    // Without a converted file there is nothing to compare, so any exit code but 0 ends the test.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto xml =
        ReadWithShippedSettings(SourceFormat::Osm, Fixture("Enforcement.osm"), "Enforcement.osm");
    // Given the source name of the XML file, not of the PBF, so that classification by name cannot
    // make the two reads differ.
    const auto binary = ReadWithShippedSettings(SourceFormat::Osm, pbf, "Enforcement.osm");
    ASSERT_EQ(binary.status, SourceReadResult::Status::Read) << binary.Reason();
    ASSERT_EQ(binary.cameras.size(), xml.cameras.size());
    for (std::size_t i = 0; i < xml.cameras.size(); ++i) {
        EXPECT_EQ(binary.cameras[i].direction, xml.cameras[i].direction);
        EXPECT_EQ(binary.cameras[i].speed, xml.cameras[i].speed);
        EXPECT_EQ(binary.cameras[i].name, xml.cameras[i].name);
        // PBF normally stores coordinates in steps of 1e-7 degrees, so they need not match the
        // XML's decimals more closely than that.
        EXPECT_NEAR(binary.cameras[i].latitude, xml.cameras[i].latitude, 1e-7);
    }

    // A PBF cut in the middle of a block is refused whole.
    const std::string whole = test::ReadBytes(pbf);
    const std::string cut = folder.Write("cut.osm.pbf", whole.substr(0, whole.size() - 40));
    const auto refused = ReadWithShippedSettings(SourceFormat::Osm, cut, "cut.osm.pbf");
    EXPECT_EQ(refused.status, SourceReadResult::Status::Failed);
    // Cameras from blocks before the cut must not come through either, or half a file would pass
    // for a whole one.
    EXPECT_TRUE(refused.cameras.empty());
    EXPECT_FALSE(refused.Reason().empty());
}

// A source that cannot be read as its format, with a piece of the reason that the refusal must
// give.
struct HostileCase
{
    const char* name;
    SourceFormat format;
    // A std::string, because the OV2 rows contain zero bytes; they pass their length explicitly,
    // or the text would end at the first zero.
    std::string bytes;
    // Searched for within the reason, so the rest of the wording may change freely.
    const char* reasonPart;
};

// Builds a GPX text of less than a kilobyte whose one name would expand enormously. a0 is three
// letters and each further entity is ten times the one before, so a11 would come to 3 * 10^11
// bytes. The reader has to refuse it instead of expanding it.
std::string EntityBomb()
{
    std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY a0 \"lol\">\n";
    // Ends with a11, the entity that the waypoint's name refers to; the two have to be changed
    // together.
    for (int i = 1; i < 12; ++i) {
        dtd += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&a" + std::to_string(i - 1) + ";";
        dtd += "\">\n";
    }
    return dtd + "]>\n<gpx><wpt lat=\"1\" lon=\"1\"><name>&a11;</name></wpt></gpx>\n";
}

// clang-format off
const HostileCase kHostileCases[] = {
    {"EntityBomb", SourceFormat::Gpx, EntityBomb(), "entity"},
    {"ExternalEntity", SourceFormat::Kml,
     "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
     "<kml><Placemark><name>&x;</name><Point><coordinates>1,50</coordinates></Point></Placemark></kml>",
     "entity"},
    {"UnclosedElement", SourceFormat::Kml, "<kml><Placemark><name>a</Placemark></kml>", "line 1"},
    {"NotXmlAtAll", SourceFormat::Gpx, "lat,lon\n1,2\n", "line 1"},
    {"CutJson", SourceFormat::GeoJson,
     "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\"", "byte"},
    {"JsonArrayIsNoGeoJson", SourceFormat::GeoJson, "[1, 2]", "GeoJSON"},
    {"CsvWithoutCoordinateColumns", SourceFormat::Csv, "name;speed\r\na;50\r\n", "latitude"},
    {"Ov2RecordCutShort", SourceFormat::Ov2, std::string("\x02\x20\0\0\0\x01\0\0", 8), "cut short"},
    {"Ov2RecordTooSmall", SourceFormat::Ov2, std::string("\0\x02\0\0\0", 5), "byte 0: record length 2 too small"},
    {"OsmXmlBroken", SourceFormat::Osm, "<osm version=\"0.6\"><node id=\"1\" lat=\"5", "XML"},
};
// clang-format on

class HostileSources : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileSources, AreRefusedWholeWithAReason)
{
    const HostileCase& c = GetParam();
    TempFolder folder;
    // The file has no telling extension; the format comes from the table row alone.
    const std::string path = folder.Write("source", c.bytes);
    const SourceReadResult result = ReadWithShippedSettings(c.format, path, "source");
    EXPECT_EQ(result.status, SourceReadResult::Status::Failed);
    EXPECT_TRUE(result.cameras.empty());
    EXPECT_NE(result.Reason().find(c.reasonPart), std::string::npos) << result.Reason();
    // Checked before the failure is followed in the next lines.
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, FailureKind::NotRead);
    // The failure names the file by its path, not by the display name "source".
    EXPECT_EQ(result.failure->subject, path);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSources, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A point record longer than any point can be is passed over without its length ever being
// read into memory (the import's own rule), and the file reads on after it.
TEST(SourceReaders, AnOv2PointTooLargeIsPassedOverAndTheRestRead)
{
    // Builds one OV2 point record: a type byte of 2, then length, longitude and latitude as 32-bit
    // numbers, then the name. The length counts the whole record, so it is 13 bytes plus the name.
    const auto point = [](std::int32_t length, std::int32_t lon, std::int32_t lat,
                          std::string_view name) {
        std::string r(1, '\x02');
        // Writes the lowest byte first: 20000 is 0x4E20 and becomes 20 4E 00 00. The shift works
        // on the unsigned value so that a negative coordinate keeps its bit pattern.
        for (std::int32_t v : {length, lon, lat})
            for (int b = 0; b < 4; ++b)
                r += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF);
        r += name;
        return r;
    };
    // The record really is 20000 bytes long, 13 of header and 19987 of name, so skipping by its
    // stated length lands exactly on the next record.
    const std::string big = point(20000, 500000, 5200000, std::string(20000 - 13, 'x'));
    // The explicit 5 keeps the zero byte that ends the name; without it the text would be one byte
    // shorter than the length says.
    const std::string good = point(13 + 5, 510000, 5210000, std::string("good\0", 5));
    TempFolder folder;
    const std::string path = folder.Write("cams.ov2", big + good);
    const SourceReadResult result = ReadWithShippedSettings(SourceFormat::Ov2, path, "cams.ov2");
    ASSERT_EQ(result.status, SourceReadResult::Status::Read) << result.Reason();
    ASSERT_EQ(result.cameras.size(), 1u);
    EXPECT_EQ(result.cameras[0].name, "good");
    // For OV2 the line is the byte offset of the record, here 20000, which also shows that the
    // first record was skipped in full.
    EXPECT_EQ(result.cameras[0].line, big.size());
    // Coordinates are stored in hundred-thousandths of a degree, so 510000 is 5.1.
    EXPECT_DOUBLE_EQ(result.cameras[0].longitude, 5.1);
    const std::vector<PassReportEntry> passedOver = result.passedOver.Entries();
    ASSERT_EQ(passedOver.size(), 1u);
    EXPECT_EQ(passedOver[0].reason, "record length 20000 too large");
}

// Each of these formats has to report a file that cannot be opened as a failure with a reason and
// the path, not as an empty source.
TEST(SourceReaders, AMissingFileIsRefusedInEveryFormat)
{
    for (SourceFormat format :
         {SourceFormat::Osm, SourceFormat::Gpx, SourceFormat::Kml, SourceFormat::GeoJson,
          SourceFormat::Csv, SourceFormat::Ov2, SourceFormat::Txt}) {
        SCOPED_TRACE(SourceFormatName(format));
        const auto result = ReadWithShippedSettings(format, "/nonexistent/cams", "cams");
        EXPECT_EQ(result.status, SourceReadResult::Status::Failed);
        EXPECT_FALSE(result.Reason().empty());
        EXPECT_EQ(result.failure->subject, "/nonexistent/cams");
    }
}

TEST(SourceReaders, StopRequestedEndsTheReadWithoutCameras)
{
    TempFolder folder;
    std::string gpx = "<gpx>";
    for (int i = 0; i < 2000; ++i)
        gpx += "<wpt lat=\"50.1\" lon=\"8.1\"><name>x</name></wpt>\n";
    gpx += "</gpx>";
    const std::string path = folder.Write("big.gpx", gpx);
    std::stop_source stop;
    // Requested before the read starts, so the outcome does not depend on timing between threads.
    stop.request_stop();
    // Built by hand because ReadWithShippedSettings has no way to pass a stop token.
    SourceReadRequest request;
    request.path = path;
    request.displayName = "big.gpx";
    request.stop = stop.get_token();
    const auto result = ReadCameraSource(SourceFormat::Gpx, request, ShippedSettings());
    // A stop is a status of its own, so a caller can tell it from a file that failed.
    EXPECT_EQ(result.status, SourceReadResult::Status::Stopped);
}

TEST(SourceFormats, DecidedByContentThenExtension)
{
    struct Case
    {
        const char* name;
        // Held with its length, since the PBF and OV2 samples contain zero bytes.
        std::string bytes;
        // Often contradicts the bytes on purpose, to show which of the two decides.
        const char* fileName;
        SourceFormat format;
    };
    // clang-format off
    const Case cases[] = {
        {"PbfHeader", std::string("\0\0\0\x0D\x0A\x09OSMHeader", 15), "x.bin", SourceFormat::Osm},
        {"OsmXml", "<?xml version='1.0'?>\n<osm version=\"0.6\">", "x", SourceFormat::Osm},
        {"GpxUnderAnyName", "\xEF\xBB\xBF<?xml version=\"1.0\"?><gpx>", "x.kml", SourceFormat::Gpx},
        {"Kml", "  <kml xmlns=\"http://www.opengis.net/kml/2.2\">", "x", SourceFormat::Kml},
        {"GeoJson", "{\"type\":\"FeatureCollection\"}", "x.txt", SourceFormat::GeoJson},
        {"SpeedCameraText", "X,Y,TYPE,SPEED,DirType,Direction\r\n", "x.csv", SourceFormat::Txt},
        {"Ov2ByExtension", std::string("\x02\x10\0", 3), "cams.OV2", SourceFormat::Ov2},
        {"CsvByExtension", "1.0,50.0,\"a\"", "cams.csv", SourceFormat::Csv},
        {"Unknown", "hello", "cams.dat", SourceFormat::Auto},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Content that can be recognised wins: GPX stays GPX under the name x.kml, and the header
        // line of a speed camera text wins over .csv. Only then does the extension count, in
        // either case of letters, as cams.OV2 shows. Auto is the answer when neither decides.
        EXPECT_EQ(DetectSourceFormat(c.bytes, c.fileName), c.format);
    }
}

TEST(SourceReaders, CsvRowsSplitWithQuotes)
{
    std::vector<std::string> fields;
    // Blanks around plain fields are dropped, a separator within quotes stays, a doubled quote
    // becomes one, and the comma at the end adds an empty fourth field.
    EXPECT_TRUE(SplitCsvRow(" 1.5 , 2,\"a, \"\"b\"\"\",", ',', fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"1.5", "2", "a, \"b\"", ""}));
    // A quote still open at the end of the row makes the split fail; what is left in fields is not
    // looked at then.
    EXPECT_FALSE(SplitCsvRow("1;\"open", ';', fields));
}

} // namespace
} // namespace rq
