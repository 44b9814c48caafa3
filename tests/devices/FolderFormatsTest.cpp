// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceTestSupport.h"
#include "import/Ov2Conversion.h"
#include "platform/ChildProcess.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace rq {
namespace {

using test::CrLfLines;
using test::ExpectedCamera;
using test::ReadBytes;

// Exports the fixture's cameras in the formats that write a folder of files, and in GPI, which is
// made by running GPSBabel, then checks the bytes that come out. Int32At and ReadOv2 are a small
// decoder that shares no code with the writer, so a mistake made on the writing side is not
// repeated on the reading side; other tests read the output back through the project's own import
// or through GPSBabel. Tests that need cameras of their own first change m_state, then call
// BuildExportWorkList, and only then make the Request.
class FolderFormatsTest : public test::DeviceFixture
{
protected:
    std::string Folder() const { return m_folder / "device"; }
};

// Puts together a little-endian number by starting at the highest byte and shifting it up as the
// lower ones follow: the bytes 16 00 00 00 (hex) give 22. The index is not checked, so the caller
// must know that four bytes are there.
std::int32_t Int32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended, which would
    // set all the higher bits of the value.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(value);
}

struct Ov2Point
{
    // Degrees times 100,000, as the file stores them: 4.5 degrees is 450000.
    std::int32_t lon, lat;
    // The raw bytes from the file, without the closing NUL and not converted from their code page.
    std::string name;
};

// Reads an OV2 file record by record, checking every skipper: its length covers whole
// records and its rectangle holds every point inside it.
std::vector<Ov2Point> ReadOv2(const std::string& bytes)
{
    struct Open
    {
        // Offset in the file just past the last byte the block covers.
        std::size_t end;
        // The order matters: the braces in ReadOv2 fill these fields in the order the record
        // stores them.
        std::int32_t east, north, west, south;
    };
    // The blocks that enclose the current position, outermost first, so back() is the innermost
    // one.
    std::vector<Open> blocks;
    std::vector<Ov2Point> points;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A loop and not a single test, because nested blocks can end at the same offset and must
        // all be closed before the next record is looked at.
        while (!blocks.empty() && at == blocks.back().end)
            blocks.pop_back();
        EXPECT_TRUE(blocks.empty() || at < blocks.back().end) << "record across a block end";
        const int type = static_cast<unsigned char>(bytes[at]);
        if (type == 1) {
            const auto length = static_cast<std::size_t>(Int32At(bytes, at + 1));
            // The length counts from the first byte of the block's own record, header included, so
            // the end is at + length and not at + 21 + length.
            blocks.push_back({at + length, Int32At(bytes, at + 5), Int32At(bytes, at + 9),
                              Int32At(bytes, at + 13), Int32At(bytes, at + 17)});
            // The header alone takes 21 bytes: one for the type, four for the length and four
            // times four for the rectangle.
            EXPECT_GE(length, 21u);
            // Steps over the header only, so that the records inside the block are read next; a
            // point record below is passed whole.
            at += 21;
        } else {
            EXPECT_EQ(type, 2);
            // The length of an unknown record can't be relied on to find the next one, so reading
            // ends here with the points found so far.
            if (type != 2)
                return points;
            const auto length = static_cast<std::size_t>(Int32At(bytes, at + 1));
            // The name starts after 13 bytes of type, length and coordinates and is followed by
            // one NUL, hence length - 14: a record of 25 bytes holds a name of 11, such as "A1
            // north 50".
            Ov2Point p{Int32At(bytes, at + 5), Int32At(bytes, at + 9),
                       bytes.substr(at + 13, length - 14)};
            EXPECT_EQ(bytes[at + length - 1], '\0');
            EXPECT_EQ(p.name.find('\0'), std::string::npos);
            // Every open block is checked, not just the innermost, since an outer rectangle must
            // hold the points of the blocks nested in it as well.
            for (const Open& b : blocks) {
                EXPECT_TRUE(p.lon <= b.east && p.lon >= b.west && p.lat <= b.north &&
                            p.lat >= b.south)
                    << "point outside its block";
            }
            points.push_back(p);
            at += length;
        }
    }
    return points;
}

// The fixture has cameras of three types, so three pairs of files are expected and nothing for the
// types without a camera.
TEST_F(FolderFormatsTest, Ov2HasAFileAndAnIconPerTypeWithNamesAndSpeeds)
{
    const DeviceExportResult result = RunDeviceExport(Request(DeviceFormat::Ov2, Folder()));
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    const auto files = FolderBytes(Folder());
    std::vector<std::string> names;
    // The map hands out its names sorted, which is the order the expected list is written in.
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Fixed Speed Camera.bmp", "Fixed Speed Camera.ov2",
                                               "Mobile Speed Camera.bmp", "Mobile Speed Camera.ov2",
                                               "Red Light Camera.bmp", "Red Light Camera.ov2"}));
    const std::string& icon = files.at("Red Light Camera.bmp");
    // A bitmap's file header of 14 bytes and its info header of 40 make 54. Asserting this first
    // keeps the reads at offsets 18 and 22 inside the string.
    ASSERT_GE(icon.size(), 54u);
    EXPECT_EQ(icon.substr(0, 2), "BM");
    EXPECT_EQ(Int32At(icon, 18), 22); // width
    EXPECT_EQ(Int32At(icon, 22), 22); // height

    const auto fixed = ReadOv2(files.at("Fixed Speed Camera.ov2"));
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_EQ(fixed[0].lon, 450000);
    EXPECT_EQ(fixed[0].lat, 5225000);
    EXPECT_EQ(fixed[0].name, "A1 north 50");
    // Negative values go through the sign bit of the 32-bit number: -0.125 degrees is -12500.
    EXPECT_EQ(fixed[1].lon, -12500);
    EXPECT_EQ(fixed[1].lat, -3350000);
    EXPECT_EQ(fixed[1].name, "Say 'hi' & <go>, now 50");
    const auto mobile = ReadOv2(files.at("Mobile Speed Camera.ov2"));
    ASSERT_EQ(mobile.size(), 1u);
    // The bytes are Windows-1252: DF is the sharp s and 80 the euro sign. The literal is split
    // after DF because a hex escape takes in every hex digit that follows, and the "e" would
    // become part of it.
    EXPECT_EQ(mobile[0].name, "Stra\xDF"
                              "e \x80 mobile 50");
    // The 4 KB name is kept whole: the project's reader takes names that long.
    const auto red = ReadOv2(files.at("Red Light Camera.ov2"));
    ASSERT_EQ(red.size(), 1u);
    // This camera has speed 0, so no number is added to its name.
    EXPECT_EQ(red[0].name, test::kLongName);
}

// The name in the camera file has 5000 characters and " 80" is still to be added. The cut has to
// come out of the name and not off the end of the joined text, or the speed would be lost.
TEST_F(FolderFormatsTest, Ov2NamesAreCutToWhatTheReaderTakesKeepingTheSpeed)
{
    AddCameraFile(2, "Long_80", "4.5, 52.0, \"" + std::string(5000, 'n') + "\"\r\n");
    // The export runs over the work list, so it has to be built again after a camera file is
    // added.
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(RunDeviceExport(Request(DeviceFormat::Ov2, Folder())).Succeeded());
    const auto points = ReadOv2(ReadBytes(Folder() + "/Red Speed Camera.ov2"));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].name.size(), kMaxPointNameLength);
    EXPECT_TRUE(points[0].name.ends_with("nnn 80"));
}

// Many cameras of one type: nested blocks, each rectangle holding its points, and the
// project's own OV2 import reads every point back.
TEST_F(FolderFormatsTest, Ov2OfManyCamerasReadsBackThroughTheImport)
{
    std::string lines;
    // Whole degrees run from -170 to 169 and from -80 to 79, so every line is in range. For i = 1
    // the line is -133.1, -27.25, "c1".
    for (int i = 0; i < 3000; ++i)
        lines += std::to_string(-170 + (i * 37) % 340) + "." + std::to_string(i % 97) + ", " +
                 std::to_string(-80 + (i * 53) % 160) + ".25, \"c" + std::to_string(i) + "\"\r\n";
    // Drops the fixture's cameras, so that the count and the comparison below see the generated
    // ones only.
    m_state.catalogue = Catalogue();
    AddCameraFile(4, "Many_60", lines);
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(RunDeviceExport(Request(DeviceFormat::Ov2, Folder())).Succeeded());
    const std::string ov2 = Folder() + "/Section Speed Camera.ov2";
    const auto points = ReadOv2(ReadBytes(ov2));
    ASSERT_EQ(points.size(), 3000u);

    // The same points as the lines, in another order.
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> expected;
    // Takes each value from the same decimal text as the line in the camera file, so both sides
    // round alike. For i = 1 the entry is "c1 60" with -13310000 and -2725000.
    for (int i = 0; i < 3000; ++i) {
        const double lon =
            std::stod(std::to_string(-170 + (i * 37) % 340) + "." + std::to_string(i % 97));
        const double lat = std::stod(std::to_string(-80 + (i * 53) % 160) + ".25");
        expected["c" + std::to_string(i) + " 60"] = {ScaledDegrees(lon), ScaledDegrees(lat)};
    }
    // Keyed by name because the order in the file is the writer's choice. A name written twice
    // would leave another one missing, and the comparison would show it.
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> written;
    for (const Ov2Point& p : points)
        written[p.name] = {p.lon, p.lat};
    EXPECT_EQ(written, expected);

    const std::string asc = m_folder / "back.asc";
    ASSERT_TRUE(ConvertOv2File(ov2, asc, SourceStructure::Basic));
    const std::string back = ReadBytes(asc);
    // Looks for whole lines anywhere in the converted text, so only the content counts and not the
    // order.
    for (const Ov2Point& p : points) {
        const std::string line = FormatCoordinate(p.lon, 100000) + ", " +
                                 FormatCoordinate(p.lat, 100000) + ", \"" + p.name + "\"\r\n";
        ASSERT_NE(back.find(line), std::string::npos) << line;
    }
}

// More points of two types than a tree of blocks takes (65,536 per tree), so that several
// trees per file are built on the writer's threads, more than it lets wait at once: each file
// gets its trees in the order its points came, as when the trees are built in turn.
TEST_F(FolderFormatsTest, Ov2TreesBuiltOnThreadsComeInTheirOrder)
{
    m_state.catalogue = Catalogue();
    // Two camera files go to type 1 and two to type 4, giving 72,000 points per type: more than
    // one tree holds, so each output file needs at least two.
    for (int f = 0; f < 4; ++f) {
        std::string lines;
        for (int i = 0; i < 36000; ++i)
            lines += std::to_string((i * 37 + f) % 170) + "." + std::to_string(i % 997) + ", " +
                     std::to_string((i * 53) % 80) + ".5, \"c" + std::to_string(i) + "\"\r\n";
        // The speed differs per file (50 to 53). The same "c0" is therefore "c0 50" in one and "c0
        // 51" in the other, and swapped trees would change the bytes.
        AddCameraFile(f < 2 ? 1 : 4, "Many_" + std::to_string(f) + "_" + std::to_string(50 + f),
                      lines);
    }
    ASSERT_TRUE(BuildExportWorkList(m_state));
    std::map<std::string, std::string> files[2];
    // The run with 0 workers gives the bytes that the run with 3 has to match.
    for (const int workers : {0, 3}) {
        const std::string out = m_folder / ("out" + std::to_string(workers));
        DeviceExportRequest request = Request(DeviceFormat::Ov2, out);
        request.workers = workers;
        const DeviceExportResult result = RunDeviceExport(request);
        ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
        ASSERT_EQ(result.written, 4u * 36000u);
        files[workers == 0 ? 0 : 1] = FolderBytes(out);
    }
    ASSERT_EQ(files[0].size(), 4u); // two .ov2 files and their icons
    for (const auto& [name, bytes] : files[0]) {
        SCOPED_TRACE(name);
        // count() comes first because at() throws for a name that isn't there.
        EXPECT_TRUE(files[1].count(name) && files[1].at(name) == bytes);
        if (name.ends_with(".ov2")) {
            // Reading the file also checks the blocks of every tree in it, not just the number of
            // points.
            EXPECT_EQ(ReadOv2(bytes).size(), 2u * 36000u);
        }
    }
}

TEST_F(FolderFormatsTest, Ov2ReadsBackThroughGpsBabel)
{
    if (FindProgram("gpsbabel").empty())
        GTEST_SKIP() << "GPSBabel is not installed";
    ASSERT_TRUE(RunDeviceExport(Request(DeviceFormat::Ov2, Folder())).Succeeded());
    const std::string csv = m_folder / "back.csv";
    // An empty result means the program could not be run at all, while Succeeded() tells how it
    // ended; the failure message below takes its text from whichever applies.
    const Result<ChildProcessEnd> run =
        RunChildProcess({"gpsbabel", "-i", "tomtom", "-f", Folder() + "/Fixed Speed Camera.ov2",
                         "-o", "unicsv", "-F", csv});
    ASSERT_TRUE(run && run->Succeeded()) << (run ? run->errorOutput : run.Message());
    // GPSBabel writes latitude before longitude, the reverse of the order in the OV2 record.
    EXPECT_EQ(ReadBytes(csv),
              CrLfLines({"No,Latitude,Longitude,Name", "1,52.250000,4.500000,\"A1 north 50\"",
                         "2,-33.500000,-0.125000,\"Say 'hi' & <go>, now 50\""}));
}

// In this format the speed follows the name after an "@" instead of a space, and the type's
// caption is repeated as the last column.
TEST_F(FolderFormatsTest, GarminCsvHasAFileAndAnIconPerType)
{
    ASSERT_TRUE(RunDeviceExport(Request(DeviceFormat::GarminCsv, Folder())).Succeeded());
    const auto files = FolderBytes(Folder());
    EXPECT_EQ(files.size(), 6u);
    EXPECT_EQ(
        files.at("Fixed Speed Camera.csv"),
        CrLfLines({"4.500000,52.250000,\"A1 north@50\",\"Fixed Speed Camera\"",
                   "-0.125000,-33.500000,\"Say 'hi' & <go>, now@50\",\"Fixed Speed Camera\""}));
    EXPECT_EQ(files.at("Mobile Speed Camera.csv"),
              CrLfLines({"4.500000,52.000000,\"Stra\xDF"
                         "e \x80 mobile@50\",\"Mobile Speed Camera\""}));
    // No "@" for speed 0.
    EXPECT_EQ(files.at("Red Light Camera.csv"),
              CrLfLines({"10.000000,50.000000,\"" + test::kLongName + "\",\"Red Light Camera\""}));
    const std::string& icon = files.at("Fixed Speed Camera.bmp");
    EXPECT_EQ(Int32At(icon, 18), 24);
    EXPECT_EQ(Int32At(icon, 22), 24);
    // The corner, outside the round sign, is magenta: transparent to Garmin's loaders.
    const std::size_t pixels = static_cast<std::size_t>(Int32At(icon, 10));
    // The length is given because the second byte is NUL, at which a plain literal would end. The
    // value reads the same in blue-green-red order as in red-green-blue.
    EXPECT_EQ(icon.substr(pixels, 3), std::string("\xFF\x00\xFF", 3));
}

// The first and third captions differ in letter case only, which is one and the same name on a
// file system that ignores case.
TEST_F(FolderFormatsTest, TypesOfOneCaptionGetFilesOfTheirOwn)
{
    DeviceExportRequest request = Request(DeviceFormat::GarminCsv, Folder());
    request.captions = {{"Blitzer", "x", "BLITZER", "y", "Kamera/mobil"}};
    ASSERT_TRUE(RunDeviceExport(request).Succeeded());
    const auto files = FolderBytes(Folder());
    EXPECT_TRUE(files.contains("Blitzer.csv"));
    // The later of the two types gets its type number added to the caption. The slash in the last
    // caption can't be part of a file name and becomes a dash.
    EXPECT_TRUE(files.contains("BLITZER 3.csv"));
    EXPECT_TRUE(files.contains("Kamera-mobil.csv"));
}

// What a window asks about before an export into a folder that holds files already: exactly
// the files the export puts there, whatever the captions make of the names.
TEST_F(FolderFormatsTest, FilesThereAreTheFilesAnExportWouldReplace)
{
    for (const DeviceFormat format : {DeviceFormat::Ov2, DeviceFormat::GarminCsv}) {
        const DeviceFormatInfo& info = InfoOf(format);
        SCOPED_TRACE(std::string(info.name));
        // Each format gets its own folder: both write icons ending in .bmp, and those of the first
        // would be counted for the second.
        const std::string folder = m_folder / std::string(info.name);
        DeviceExportRequest request = Request(format, folder);
        request.captions = {{"Blitzer", "x", "BLITZER", "y", "Kamera/mobil"}};
        EXPECT_TRUE(TypeFolderFiles::FilesThere(folder, info.extension, request.captions).empty());
        ASSERT_TRUE(RunDeviceExport(request).Succeeded());
        std::vector<std::string> written;
        for (const auto& [name, bytes] : FolderBytes(folder))
            written.push_back(name);
        // Beside them, files no export of these captions writes.
        m_folder.Write(std::string(info.name) + "/notes.txt", "x");
        // The name fits a caption but the extension is not this format's, so it must not be
        // listed.
        m_folder.Write(std::string(info.name) + "/Blitzer.gpx", "x");
        std::vector<std::string> there =
            TypeFolderFiles::FilesThere(folder, info.extension, request.captions);
        std::sort(written.begin(), written.end());
        std::sort(there.begin(), there.end());
        EXPECT_EQ(there, written);
        // A link at one of the names counts (the export would put a file in its place).
        std::filesystem::create_symlink("nowhere", folder + "/x.bmp");
        // "x" is the caption of a type without cameras here, so its name counts even though this
        // export wrote no such file. The link points nowhere, so a check that follows links would
        // miss it.
        EXPECT_EQ(TypeFolderFiles::FilesThere(folder, info.extension, request.captions).size(),
                  written.size() + 1);
    }
}

// A quote is doubled and a comma stays as it is inside the quotes. CR and LF each turn into a
// space, which is why two spaces stand before "there".
TEST_F(FolderFormatsTest, GarminCsvQuotesAQuoteInAName)
{
    std::string out;
    AppendCsvQuoted(out, "say \"hi\",\r\nthere");
    EXPECT_EQ(out, "\"say \"\"hi\"\",  there\"");
}

// Searches for single entries instead of comparing the whole file, so the order in which GPSBabel
// lists them doesn't matter.
TEST_F(FolderFormatsTest, GpiReadsBackThroughGpsBabel)
{
    if (FindProgram("gpsbabel").empty())
        GTEST_SKIP() << "GPSBabel is not installed";
    const std::string target = m_folder / "cameras.gpi";
    const DeviceExportResult result = RunDeviceExport(Request(DeviceFormat::Gpi, target));
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    const std::string csv = m_folder / "back.csv";
    const Result<ChildProcessEnd> run =
        RunChildProcess({"gpsbabel", "-i", "garmin_gpi", "-f", target, "-o", "unicsv", "-F", csv});
    ASSERT_TRUE(run && run->Succeeded()) << (run ? run->errorOutput : run.Message());
    const std::string back = ReadBytes(csv);
    EXPECT_NE(back.find("52.250000,4.500000,\"A1 north@50\""), std::string::npos) << back;
    EXPECT_NE(back.find("-33.500000,-0.125000,\"Say 'hi' & <go>, now@50\""), std::string::npos);
    // The name comes back as UTF-8: the one byte DF has become C3 9F, and 80 has become E2 82 AC.
    EXPECT_NE(back.find("52.000000,4.500000,\"Stra\xC3\x9F"
                        "e \xE2\x82\xAC mobile@50\""),
              std::string::npos);
    EXPECT_NE(back.find("50.000000,10.000000,\"xxxx"), std::string::npos);
}

// Needs no installed GPSBabel: the request names a program that can't be found, which has to be
// reported as missing, with no target file left.
TEST_F(FolderFormatsTest, GpiWithoutGpsBabelSaysWhatToInstall)
{
    DeviceExportRequest request = Request(DeviceFormat::Gpi, m_folder / "cameras.gpi");
    request.gpsBabel = "radarquill-no-such-gpsbabel";
    const DeviceExportResult result = RunDeviceExport(request);
    EXPECT_TRUE(result.Failed(FailureKind::Missing));
    EXPECT_EQ(DeviceExportFailureText(result),
              "writing GPI needs GPSBabel (Debian package gpsbabel)");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "cameras.gpi"));
}

// A GPSBabel that fails: its first line of complaint, or its exit status when it said nothing,
// is the reason; a write of the program's own is said otherwise.
TEST_F(FolderFormatsTest, GpiSaysWhatAFailingGpsBabelSaid)
{
    struct Case
    {
        const char* script;
        const char* text;
    };
    // The first script complains in two lines, of which only "bad bitmap" may reach the message.
    // The second prints nothing, so its status 3 has to serve.
    const Case cases[] = {
        {"#!/bin/sh\necho 'bad bitmap' >&2\necho more >&2\nexit 1\n",
         "GPSBabel could not write the GPI file: bad bitmap"},
        {"#!/bin/sh\nexit 3\n", "GPSBabel could not write the GPI file: exit status 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string program = m_folder.Write("gpsbabel", c.script);
        // The script must be executable, or the test would see a program that can't be started
        // instead of one that fails.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        DeviceExportRequest request = Request(DeviceFormat::Gpi, m_folder / "cameras.gpi");
        request.gpsBabel = program;
        const DeviceExportResult result = RunDeviceExport(request);
        ASSERT_TRUE(result.Failed(FailureKind::NotWritten));
        EXPECT_EQ(result.failure->subject, m_folder / "cameras.gpi");
        EXPECT_EQ(DeviceExportFailureText(result), c.text);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "cameras.gpi"));
    }
    // The same kind of failure with no detail set, built by hand: the text must then speak of the
    // write itself and not of GPSBabel.
    DeviceExportResult own;
    own.failure = Failure{FailureKind::NotWritten, "/t/x.gpi"};
    EXPECT_EQ(DeviceExportFailureText(own),
              "writing /t/x.gpi failed; every target was left as it was");
}

} // namespace
} // namespace rq
