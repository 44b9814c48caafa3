// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFixture.h"

#include "platform/FileServices.h"
#include "sources/GpxReader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rq {
namespace {

using test::CrLfLines;
using test::ReadBytes;
using test::TempFolder;

// Drives RunAdd end to end on small, large, malformed, unwritable and stopped input, then compares
// both the result it returns and the bytes left on disk. The fixture's tests prepare their sources
// and target inside a TempFolder of their own, since gtest builds a fresh fixture per test. A file
// name carries type and speed, so several tests check which type a written name is classified as.
// ChunkedGpx builds input large enough to be written while it is still being read; the last test
// checks the name and coordinate helpers without a run.
class AddRunTest : public ::testing::Test
{
protected:
    // The empty stop token can never report a stop and no progress callback is passed, so tests
    // that need either, or another target, call RunAdd themselves. The folder asc is not created
    // here: a test makes it first, or puts a plain file in its place to force a write failure.
    AddResult Add(std::vector<AddSource> sources)
    {
        AddRequest request;
        request.targetFolder = folder / "asc";
        request.settings = settings;
        request.sources = std::move(sources);
        return RunAdd(request, {});
    }

    // A folder that cannot be listed counts as empty. Sorting makes the comparison independent of
    // listing order; it goes by byte value, so names with capitals come before
    // mobile_camera_waypoints_030.asc.
    std::vector<std::string> CameraFiles() const
    {
        auto names = ListFolderFiles(folder / "asc").ValueOr(FolderListing{}).names;
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    std::shared_ptr<const cSettingsClass> settings = ShippedSettings();
};

TEST_F(AddRunTest, WritesOneNewFilePerTypeAndSpeedThatClassifiesItself)
{
    folder.MakeFolder("asc");
    // Differs only in case from the name the add would otherwise choose, and its content is unlike
    // anything the add writes, so an overwrite would show.
    const std::string kept = folder.Write("asc/mobile_camera_waypoints_030.asc", "mine\r\n");
    const auto result = Add({{Fixture("Waypoints.gpx"), "Waypoints.gpx", SourceFormat::Auto}});
    ASSERT_EQ(result.sources.size(), 1u);
    const AddSourceResult& source = result.sources[0];
    // The streamed text is evaluated only when the expectation fails, so failure is not
    // dereferenced for a source that was added.
    EXPECT_TRUE(source.Added()) << source.failure->detail;
    EXPECT_EQ(source.format, SourceFormat::Gpx);
    EXPECT_EQ(source.cameras, 3u);
    EXPECT_EQ(result.passedOver.Count(), 2u);
    // The name in use (ignoring case) gets a suffix before the speed; the file stays as it was.
    EXPECT_EQ(CameraFiles(), (std::vector<std::string>{"Mobile_Camera_Waypoints_2_030.asc",
                                                       "RedLight_Camera_Waypoints_000.asc",
                                                       "Section_Camera_Waypoints_060.asc",
                                                       "mobile_camera_waypoints_030.asc"}));
    EXPECT_EQ(ReadBytes(kept), "mine\r\n");
    for (const AddedFile& f : source.files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(TypeOfCameraFileName(*settings, f.name), f.type);
    }
    // Comma and quotes as the import cleans them; DirType and Direction in SourceStructure 2.
    EXPECT_EQ(ReadBytes(folder / "asc/Section_Camera_Waypoints_060.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with DirType and "
                         "Direction).",
                         "", "-0.120000, 51.500000, \"A1; north 'bridge'\", 1, 90"}));
}

// A source of many cameras has its lines made in runs on several threads: each file still
// holds every camera once, in the source's order, and the names replaced are all counted.
TEST_F(AddRunTest, ManyCamerasAreWrittenInTheSourcesOrder)
{
    folder.MakeFolder("asc");
    // 100000 + i keeps six digits up to 139999, so the latitudes 50.100000 to 50.139999 are all
    // distinct and fit the six decimals of the output unrounded.
    constexpr int kCameras = 40000;
    std::string csv = "lat,lon,type,speed,name\r\n";
    for (int i = 0; i < kCameras; ++i) {
        // Every third camera a Mobile one of speed 30; every seventh one named so that the
        // export would take it for a mobile camera.
        const bool mobile = i % 3 == 0;
        csv += "50." + std::to_string(100000 + i) + ",8.5," + (mobile ? "5,30," : "1,50,") +
               (i % 7 == 0 ? "mobile " : "cam ") + std::to_string(i) + "\r\n";
    }
    const auto result = Add({{folder.Write("many.csv", csv), "many.csv", SourceFormat::Csv}});
    ASSERT_TRUE(result.sources[0].Added()) << result.sources[0].failure->detail;
    // Only a Fixed camera loses a name containing "mobile"; on a Mobile one it agrees with the
    // type. Below 40000 there are 5715 multiples of 7, of which 1905 are also multiples of 3 and
    // so Mobile, leaving 3810 replacements.
    std::uint64_t replaced = 0;
    for (int i = 0; i < kCameras; ++i)
        replaced += i % 7 == 0 && i % 3 != 0 ? 1 : 0;
    EXPECT_EQ(result.sources[0].namesReplaced, replaced);
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "fixed");
        const std::string bytes = ReadBytes(
            folder / (mobile ? "asc/Mobile_Camera_many_030.asc" : "asc/Fixed_Camera_many_050.asc"));
        // An empty line follows the header comment, so the first double line break ends the header
        // and the camera lines start four bytes on.
        std::size_t at = bytes.find("\r\n\r\n");
        ASSERT_NE(at, std::string::npos);
        at += 4;
        for (int i = 0; i < kCameras; ++i) {
            if ((i % 3 == 0) != mobile)
                continue;
            // Camera 7 is Fixed but named "mobile 7", so it must come out as "Fixed Camera";
            // camera 21 is Mobile and keeps "mobile 21"; camera 1 keeps "cam 1".
            const std::string name = i % 7 != 0 || mobile
                                         ? (i % 7 == 0 ? "mobile " : "cam ") + std::to_string(i)
                                         : std::string("Fixed Camera");
            // Longitude comes first in the written line, the reverse of the CSV's columns. The CSV
            // gives no direction, hence the two zeros.
            const std::string line =
                "8.500000, 50." + std::to_string(100000 + i) + ", \"" + name + "\", 0, 0\r\n";
            // Asserts rather than expects: the offset advances by the length of a matching line,
            // so after one mismatch the later comparisons would mean nothing.
            ASSERT_EQ(bytes.compare(at, line.size(), line), 0)
                << "camera " << i << ": " << bytes.substr(at, line.size());
            at += line.size();
        }
        // Ending exactly at the file's size rules out extra or repeated lines after the last
        // expected camera.
        EXPECT_EQ(at, bytes.size());
    }
}

// A GPX file of more than one chunk, every third camera a Mobile one of speed 30, the others
// Fixed ones of 50, named by their number.
std::string ChunkedGpx(int cameras, std::string_view tail)
{
    // The root element is left open for the tail to close, so the caller decides whether the file
    // is well formed. With "</gpx><wpt/>" the error sits behind the last camera, and a reader
    // meets it only after going through all the others.
    std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                      "xmlns:rq=\"https://radarquill.org/xmlns/camera/1\">\n";
    for (int i = 0; i < cameras; ++i) {
        const bool mobile = i % 3 == 0;
        gpx += "<wpt lat=\"50." + std::to_string(100000 + i) + "\" lon=\"8.5\"><name>cam " +
               std::to_string(i) + "</name><extensions><rq:type>" + (mobile ? "5" : "1") +
               "</rq:type><rq:speed>" + (mobile ? "30" : "50") + "</rq:speed></extensions></wpt>\n";
    }
    return gpx += tail;
}

// The cameras of a large GPX file are written while it is still read: each file holds its
// cameras once in the file's order. One that turns out malformed after its first chunks were
// written, or is stopped, leaves nothing behind and gives its files' names back.
TEST_F(AddRunTest, ALargeGpxFileIsWrittenWhileItIsRead)
{
    folder.MakeFolder("asc");
    constexpr int kCameras = 30000;
    const std::string gpx = ChunkedGpx(kCameras, "</gpx>\n");
    // Guards the premise of the test: if the chunk size grew beyond this input, the checks below
    // could pass without any writing during the read.
    ASSERT_GT(gpx.size(), 2 * GpxReadOptions::kChunkBytes);
    const std::string good = folder.Write("big.gpx", gpx);
    const auto result = Add({{good, "big.gpx", SourceFormat::Auto}});
    ASSERT_TRUE(result.sources[0].Added()) << result.sources[0].failure->detail;
    EXPECT_EQ(result.sources[0].cameras, std::uint64_t{kCameras});
    // Camera 0 is Mobile, yet the Fixed file is expected first, so the result does not list files
    // by first appearance.
    ASSERT_EQ(result.sources[0].files.size(), 2u);
    EXPECT_EQ(result.sources[0].files[0].name, "Fixed_Camera_big_050.asc");
    EXPECT_EQ(result.sources[0].files[1].name, "Mobile_Camera_big_030.asc");
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "fixed");
        const std::string bytes = ReadBytes(
            folder / (mobile ? "asc/Mobile_Camera_big_030.asc" : "asc/Fixed_Camera_big_050.asc"));
        std::size_t at = bytes.find("\r\n\r\n");
        ASSERT_NE(at, std::string::npos);
        at += 4;
        for (int i = 0; i < kCameras; ++i) {
            if ((i % 3 == 0) != mobile)
                continue;
            const std::string line = "8.500000, 50." + std::to_string(100000 + i) + ", \"cam " +
                                     std::to_string(i) + "\", 0, 0\r\n";
            ASSERT_EQ(bytes.compare(at, line.size(), line), 0)
                << "camera " << i << ": " << bytes.substr(at, line.size());
            at += line.size();
        }
        EXPECT_EQ(at, bytes.size());
    }

    // Each round gets a target folder of its own, so that names taken in one cannot affect the
    // other.
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "malformed");
        const std::string target = folder / (stopped ? "stopped" : "malformed");
        folder.MakeFolder(stopped ? "stopped" : "malformed");
        const std::string bad =
            folder.Write("big.gpx", ChunkedGpx(kCameras, stopped ? "</gpx>\n" : "</gpx><wpt/>"));
        // Shares the name part "big" with the GPX file, and its one camera is Fixed at 50, so both
        // sources want Fixed_Camera_big_050.asc. The GPX source must stay first in the request, so
        // that it has claimed the name before the CSV asks for it.
        const std::string small =
            folder.Write("big.csv", "lat,lon,type,speed\r\n52.1,4.3,1,50\r\n");
        AddRequest request{
            target,
            settings,
            {{bad, "big.gpx", SourceFormat::Auto}, {small, "big.csv", SourceFormat::Csv}}};
        std::stop_source stop;
        // The stop comes once the first chunk was handed on.
        const auto progress = [&](const JobProgress& p) {
            // Waiting for progress above zero makes the stop arrive in the middle of the source;
            // AStopBeforeASourceAddsNothingMore covers the earlier case. Later calls may repeat
            // the request without effect.
            if (stopped && p.done > 0)
                stop.request_stop();
        };
        const auto added = RunAdd(request, stop.get_token(), progress);
        EXPECT_EQ(added.stopped, stopped);
        const auto names = ListFolderFiles(target).ValueOr(FolderListing{}).names;
        if (stopped) {
            // Nothing of the CSV either: a stop ends the whole run, while a malformed source only
            // fails itself.
            EXPECT_TRUE(names.empty());
            continue;
        }
        ASSERT_EQ(added.sources.size(), 2u);
        EXPECT_FALSE(added.sources[0].Added());
        EXPECT_TRUE(added.sources[0].failure->kind == FailureKind::NotRead);
        EXPECT_NE(added.sources[0].failure->detail.find("line"), std::string::npos);
        // The CSV got the name without a _2 suffix, which shows that the failed source gave it
        // back, and no Mobile file remains.
        EXPECT_EQ(names, std::vector<std::string>{"Fixed_Camera_big_050.asc"});
    }
}

TEST_F(AddRunTest, ASourceThatCannotBeReadAddsNothingAndTheOthersAreAdded)
{
    folder.MakeFolder("asc");
    const std::string bad = folder.Write("bad.kml", "<kml><Placemark>");
    // The malformed source stands before the good one, so this also shows that a failure does not
    // end the run.
    const auto result = Add({{bad, "bad.kml", SourceFormat::Auto},
                             {Fixture("Garmin.csv"), "Garmin.csv", SourceFormat::Csv},
                             {folder / "missing.gpx", "missing.gpx", SourceFormat::Auto}});
    ASSERT_EQ(result.sources.size(), 3u);
    EXPECT_FALSE(result.sources[0].Added());
    // Said of the source as the user named it, in the reader's words.
    EXPECT_EQ(result.sources[0].failure->kind, FailureKind::NotRead);
    EXPECT_EQ(result.sources[0].failure->subject, "bad.kml");
    EXPECT_NE(result.sources[0].failure->detail.find("line"), std::string::npos);
    EXPECT_TRUE(result.sources[1].Added());
    EXPECT_FALSE(result.sources[2].Added());
    EXPECT_EQ(result.sources[2].failure->subject, "missing.gpx");
    EXPECT_EQ(result.failedSources, 2u);
    // Cameras nothing classifies go to a file of their own that no pattern takes.
    EXPECT_EQ(CameraFiles(), (std::vector<std::string>{"Garmin_000.asc", "Garmin_050.asc"}));
    // 0 is the answer for a name that no type's pattern matches.
    EXPECT_EQ(TypeOfCameraFileName(*settings, "Garmin_050.asc"), 0);
}

// A file that cannot be written: the source adds nothing, said of it with the first file's
// name.
TEST_F(AddRunTest, ASourceWhoseFilesCannotBeWrittenAddsNothing)
{
    // With a plain file at the path of the target folder, no file can be created beneath it.
    folder.Write("asc", "a file where the camera folder belongs");
    const auto result = Add({{Fixture("Garmin.csv"), "Garmin.csv", SourceFormat::Csv}});
    ASSERT_EQ(result.sources.size(), 1u);
    ASSERT_FALSE(result.sources[0].Added());
    // The subject is the source's display name, while the detail names the file that could not be
    // written.
    EXPECT_EQ(*result.sources[0].failure, (Failure{FailureKind::NotWritten, "Garmin.csv",
                                                   "cannot be written: Garmin_050.asc"}));
    EXPECT_TRUE(result.sources[0].files.empty());
    EXPECT_EQ(result.failedSources, 1u);
    // Asserted first because back() on an empty list is undefined. The write failure must also be
    // the last entry of the passed-over report.
    ASSERT_FALSE(result.passedOver.Entries().empty());
    EXPECT_EQ(result.passedOver.Entries().back().reason, "cannot be written: Garmin_050.asc");
    EXPECT_EQ(ReadBytes(folder / "asc"), "a file where the camera folder belongs");
}

TEST_F(AddRunTest, ANameThatWouldChangeTheTypeIsReplacedByTheTypesOwn)
{
    folder.MakeFolder("asc");
    const std::string json = folder.Write("list.geojson",
                                          R"({"type":"FeatureCollection","features":[
            {"type":"Feature","geometry":{"type":"Point","coordinates":[5,52]},
             "properties":{"type":1,"speed":50,"name":"was a mobile site"}},
            {"type":"Feature","geometry":{"type":"Point","coordinates":[5.1,52]},
             "properties":{"type":5,"speed":50,"name":"mobile site"}}]})");
    const auto result = Add({{json, "list.geojson", SourceFormat::Auto}});
    ASSERT_TRUE(result.sources[0].Added());
    // Both names contain "mobile", but only the first contradicts its type 1; the second belongs
    // to type 5 and stays.
    EXPECT_EQ(result.sources[0].namesReplaced, 1u);
    EXPECT_NE(ReadBytes(folder / "asc/Fixed_Camera_list_050.asc").find("\"Fixed Camera\""),
              std::string::npos);
    EXPECT_NE(ReadBytes(folder / "asc/Mobile_Camera_list_050.asc").find("\"mobile site\""),
              std::string::npos);
}

TEST_F(AddRunTest, ASourceNameThatAnotherTypesPatternTakesIsLeftOutOfTheFileName)
{
    folder.MakeFolder("asc");
    // "*fixed*.asc" of type 1 would take Mobile_Camera_fixed_list_030.asc.
    const std::string csv =
        folder.Write("fixed list.csv", "lat,lon,type,speed\r\n52.1,4.3,5,30\r\n");
    const auto result = Add({{csv, "fixed list.csv", SourceFormat::Auto}});
    ASSERT_TRUE(result.sources[0].Added()) << result.sources[0].failure->detail;
    // Type and speed stay in the name and only the source's part is dropped, where "list.geojson"
    // above kept its own.
    EXPECT_EQ(CameraFiles(), std::vector<std::string>{"Mobile_Camera_030.asc"});
}

TEST_F(AddRunTest, AStopBeforeASourceAddsNothingMore)
{
    folder.MakeFolder("asc");
    std::stop_source stop;
    // Requested before the run starts, so even a readable source, which adds two files in an
    // earlier test, must leave the folder empty.
    stop.request_stop();
    AddRequest request{
        folder / "asc", settings, {{Fixture("Garmin.csv"), "Garmin.csv", SourceFormat::Csv}}};
    const auto result = RunAdd(request, stop.get_token());
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(CameraFiles().empty());
}

TEST(AddRun, SourceNamesInFileNames)
{
    // Folder and extension go, spaces become underscores and the brackets vanish without leaving
    // an underscore at the end.
    EXPECT_EQ(SourceNamePart("/data/UK Mobile (2024).gpx"), "UK_Mobile_2024");
    EXPECT_EQ(SourceNamePart("germany-latest.osm.pbf"), "germany-latest");
    EXPECT_EQ(SourceNamePart("-"), "stdin");
    // Neither byte before the extension is ASCII, so nothing usable remains and a fixed word
    // stands in.
    EXPECT_EQ(SourceNamePart("\xE4\xF6.csv"), "source");
    // Rounds to zero at six decimals, and the minus sign must go with it: plain printf formatting
    // would give -0.000000.
    EXPECT_EQ(FormatSourceCoordinate(-0.0000004), "0.000000");
    EXPECT_EQ(FormatSourceCoordinate(-7.1234565), "-7.123457");
    EXPECT_EQ(FormatSourceCoordinate(179.9999999), "180.000000");
}

} // namespace
} // namespace rq
