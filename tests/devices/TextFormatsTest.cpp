// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceTestSupport.h"
#include "devices/DeviceFile.h"
#include "devices/MarkupText.h"
#include "formats/Windows1252.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <random>

namespace rq {
namespace {

using test::ElementsAt;
using test::ExpectedCamera;
using test::ReadBytes;
using test::ReadXml;
using test::XmlElement;

// Checks the GeoJSON, GPX and KML exports and the escaping they rest on. The exports are parsed
// again with a JSON or XML reader and compared field by field with the expected cameras, while a
// few checks on the raw bytes cover what parsing hides, such as line ends and decimals. Expected
// names are in Windows-1252, so text read back as UTF-8 is converted before comparing. The
// escaping functions are tested on their own, against byte-by-byte twins.
class TextFormatsTest : public test::DeviceFixture
{
};

// The name as GPX and KML show it: "A1 north" at 50 gives "A1 north 50", and speed 0 adds nothing.
// The result is still Windows-1252.
std::string NameWithSpeed(const ExpectedCamera& c)
{
    return c.speed == 0 ? c.name : c.name + " " + std::to_string(c.speed);
}

TEST_F(TextFormatsTest, GeoJsonHoldsEveryFieldOfEveryCamera)
{
    const std::string target = m_folder / "cameras.geojson";
    PassReport report;
    const DeviceExportResult result =
        RunDeviceExport(Request(DeviceFormat::GeoJson, target), {}, {}, &report);
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    EXPECT_EQ(result.written, 4u);
    // The fixture's line that is out of range belongs to type 1. It is counted as skipped and
    // makes the single entry in the report.
    EXPECT_EQ(result.counters.camerasSkipped[1], 1);
    EXPECT_EQ(report.Count(), 1u);
    EXPECT_EQ(result.files, std::vector<std::string>{target});

    const std::string bytes = ReadBytes(target);
    const nlohmann::json json = nlohmann::json::parse(bytes);
    EXPECT_EQ(json["type"], "FeatureCollection");
    const auto expected = test::ExpectedCameras();
    ASSERT_EQ(json["features"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& f = json["features"][i];
        const ExpectedCamera& e = expected[i];
        EXPECT_EQ(f["type"], "Feature");
        EXPECT_EQ(f["geometry"]["type"], "Point");
        // GeoJSON puts the longitude first.
        EXPECT_DOUBLE_EQ(f["geometry"]["coordinates"][0].get<double>(), e.lon);
        EXPECT_DOUBLE_EQ(f["geometry"]["coordinates"][1].get<double>(), e.lat);
        const nlohmann::json& p = f["properties"];
        EXPECT_EQ(p["type"], e.type);
        EXPECT_EQ(p["speed"], e.speed);
        EXPECT_EQ(p["dirtype"], e.dirType);
        EXPECT_DOUBLE_EQ(p["direction"].get<double>(), e.direction);
        // The name property has no speed added; the speed has a property of its own.
        EXPECT_EQ(Utf8ToWindows1252(p["name"].get<std::string>()), e.name);
        EXPECT_EQ(p["file"], e.file);
    }
    // Every line of the file ends in CR LF; coordinates keep six decimals.
    EXPECT_NE(bytes.find("\"coordinates\":[4.500000,52.250000]"), std::string::npos);
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
}

TEST_F(TextFormatsTest, GpxHoldsEveryFieldOfEveryCamera)
{
    const std::string target = m_folder / "cameras.gpx";
    const DeviceExportResult result = RunDeviceExport(Request(DeviceFormat::Gpx, target));
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    std::string error;
    const std::vector<XmlElement> xml = ReadXml(ReadBytes(target), &error);
    ASSERT_FALSE(xml.empty()) << error;
    // ReadXml lists the root element last.
    const XmlElement root = xml.back();
    EXPECT_EQ(root.path, "gpx");
    EXPECT_EQ(root.attributes.at("version"), "1.1");
    EXPECT_EQ(root.attributes.at("xmlns"), "http://www.topografix.com/GPX/1/1");
    EXPECT_EQ(root.attributes.at("xmlns:rq"), "https://radarquill.org/xmlns/camera/1");
    const auto wpts = ElementsAt(xml, "gpx/wpt");
    // Takes the i-th element with that path in the whole file. This lines up with waypoint i only
    // while each waypoint has exactly one of each field; at() throws if there are too few.
    const auto field = [&xml](const std::string& name, std::size_t i) {
        return Utf8ToWindows1252(ElementsAt(xml, "gpx/wpt/" + name).at(i).text);
    };
    const auto expected = test::ExpectedCameras();
    ASSERT_EQ(wpts.size(), expected.size());
    const TypeCaptions captions = EnglishTypeCaptions();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ExpectedCamera& e = expected[i];
        EXPECT_DOUBLE_EQ(std::stod(wpts[i].attributes.at("lat")), e.lat);
        EXPECT_DOUBLE_EQ(std::stod(wpts[i].attributes.at("lon")), e.lon);
        EXPECT_EQ(field("name", i), NameWithSpeed(e));
        EXPECT_EQ(field("desc", i), e.file);
        EXPECT_EQ(field("type", i), captions[static_cast<std::size_t>(e.type)]);
        EXPECT_EQ(field("extensions/rq:type", i), std::to_string(e.type));
        EXPECT_EQ(field("extensions/rq:speed", i), std::to_string(e.speed));
        EXPECT_EQ(field("extensions/rq:dirtype", i), std::to_string(e.dirType));
        EXPECT_DOUBLE_EQ(std::stod(field("extensions/rq:direction", i)), e.direction);
        // The name element has the speed added to it, so the plain name is kept here.
        EXPECT_EQ(field("extensions/rq:name", i), e.name);
    }
    // A waypoint a line, every line ending in CR LF.
    const std::string bytes = ReadBytes(target);
    EXPECT_NE(bytes.find("\r\n<wpt lat=\"52.250000\" lon=\"4.500000\"><name>A1 north 50</name>"
                         "<desc>Cameras_50kmh.asc</desc><type>Fixed Speed Camera</type>"),
              std::string::npos);
    // One line per waypoint makes 4, and the rest of the file has 3 line breaks.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3 + 4);
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
}

// Everything up to the closing root tag has to stay byte for byte, and so does the comment after
// it. That the existing lines end in LF only must not change either.
TEST_F(TextFormatsTest, GpxAppendAddsWaypointsBeforeTheEndAndKeepsTheRest)
{
    const std::string target = m_folder / "mine.gpx";
    // Another program's GPX 1.1 without the camera namespace: a route and a waypoint kept.
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"other\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<wpt lat=\"1\" lon=\"2\"><name>home</name>"
        "</wpt>\n<rte><name>r</name></rte>\n</gpx>\n<!-- after -->\n";
    m_folder.Write("mine.gpx", before);
    DeviceExportRequest request = Request(DeviceFormat::Gpx, target);
    request.mode = DeviceExportRequest::Mode::Append;
    ASSERT_TRUE(RunDeviceExport(request).Succeeded());
    const std::string after = ReadBytes(target);
    EXPECT_EQ(after.substr(0, before.find("</gpx>")), before.substr(0, before.find("</gpx>")));
    EXPECT_TRUE(after.ends_with("</gpx>\n<!-- after -->\n"));
    const std::vector<XmlElement> xml = ReadXml(after);
    ASSERT_FALSE(xml.empty());
    // The waypoint that was there and the four new ones.
    EXPECT_EQ(ElementsAt(xml, "gpx/wpt").size(), 5u);
    EXPECT_EQ(ElementsAt(xml, "gpx/rte").size(), 1u);
    // The namespace is declared where the root lacks it.
    EXPECT_EQ(ElementsAt(xml, "gpx/wpt/extensions").at(0).attributes.at("xmlns:rq"),
              "https://radarquill.org/xmlns/camera/1");

    // Appending twice: the file's own declaration is used from then on, nothing is lost.
    ASSERT_TRUE(RunDeviceExport(request).Succeeded());
    // Five waypoints from the first time and four more.
    EXPECT_EQ(ElementsAt(ReadXml(ReadBytes(target)), "gpx/wpt").size(), 9u);
}

TEST_F(TextFormatsTest, GpxAppendStartsTheNewWaypointsOnALineOfTheirOwn)
{
    // A file written on one line, small and around the writer's buffer size: a head that fills
    // the buffer goes on to the writer as it is read, and the line break before the new
    // waypoints must not depend on how much of the head the buffer still holds.
    const std::string head = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"other\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\">";
    const std::string waypoint = "<wpt lat=\"1\" lon=\"2\"><name>home</name></wpt>";
    const std::size_t full = DeviceFile::kFlushAt;
    // Size 0 stands for no padding. The others make the text before the closing tag one byte short
    // of the flush limit, equal to it, one byte over, and twice as long.
    for (const std::size_t size : {std::size_t{0}, full - 1, full, full + 1, 2 * full}) {
        SCOPED_TRACE(size);
        std::string before = head;
        // Spaces between the root tag and the waypoint mean nothing in XML, so they can bring the
        // text to the exact size. The condition is needed because the sizes are unsigned: for size
        // 0 the subtraction would wrap round to a huge count.
        before.append(
            size > head.size() + waypoint.size() ? size - head.size() - waypoint.size() : 0, ' ');
        before += waypoint;
        const std::string target = m_folder.Write("one line.gpx", before + "</gpx>");
        DeviceExportRequest request = Request(DeviceFormat::Gpx, target);
        request.mode = DeviceExportRequest::Mode::Append;
        ASSERT_TRUE(RunDeviceExport(request).Succeeded());
        const std::string after = ReadBytes(target);
        // The 7 characters after the old text are CR, LF and "<wpt ", so exactly one line break
        // stands before the first new waypoint.
        EXPECT_EQ(after.substr(0, before.size() + 7), before + "\r\n<wpt ");
        EXPECT_TRUE(after.ends_with("</wpt>\r\n</gpx>"));
        EXPECT_EQ(ElementsAt(ReadXml(after), "gpx/wpt").size(), 5u);
    }
}

// Appending must understand the file first. Each of these is refused with a reason that fits it,
// and the file keeps its bytes.
TEST_F(TextFormatsTest, GpxAppendRefusesWhatIsNoGpxFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string detail;
    };
    // The third case breaks off with its elements still open. The last is a well-formed document
    // with the right root, but UTF-8 waypoints added to it would be misread under the encoding it
    // declares.
    const Case cases[] = {
        {"NotXml", "X,Y,TYPE\r\n", "it is not a well-formed XML file (line 1)"},
        {"OtherRoot", "<kml><Document/></kml>", "it is not a GPX file"},
        {"Cut", "<gpx version=\"1.1\"><wpt lat=\"1\" lon=\"2\">",
         "it is not a well-formed XML file (line 1)"},
        {"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx/>",
         "it is not written in UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = m_folder.Write("other.gpx", c.bytes);
        DeviceExportRequest request = Request(DeviceFormat::Gpx, target);
        request.mode = DeviceExportRequest::Mode::Append;
        const DeviceExportResult result = RunDeviceExport(request);
        ASSERT_TRUE(result.Failed(FailureKind::NotOpened));
        EXPECT_EQ(result.failure->detail, c.detail);
        EXPECT_EQ(ReadBytes(target), c.bytes);
    }
}

TEST_F(TextFormatsTest, KmlHasAFolderPerTypeAndEveryFieldOfEveryCamera)
{
    const std::string target = m_folder / "cameras.kml";
    const DeviceExportResult result = RunDeviceExport(Request(DeviceFormat::Kml, target));
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    std::string error;
    const std::vector<XmlElement> xml = ReadXml(ReadBytes(target), &error);
    ASSERT_FALSE(xml.empty()) << error;
    const TypeCaptions captions = EnglishTypeCaptions();
    const auto folders = ElementsAt(xml, "kml/Document/Folder/name");
    // Only the types that have cameras get a folder: 1, 3 and 5.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].text, captions[1]);
    EXPECT_EQ(folders[1].text, captions[3]);
    EXPECT_EQ(folders[2].text, captions[5]);
    const auto styles = ElementsAt(xml, "kml/Document/Folder/Style/IconStyle/color");
    ASSERT_EQ(styles.size(), 3u);
    // Split up, that is opacity ff, blue 2d, green 26 and red e3, the reverse of the usual
    // red-green-blue order.
    EXPECT_EQ(styles[1].text, "ff2d26e3"); // the red light's red, as aabbggrr

    // Placemarks come folder by folder: types 1, 3, 5.
    const auto all = test::ExpectedCameras();
    // In the camera files the mobile camera, type 5, comes before the red light camera, type 3.
    // The folders go by type, so the last two change places.
    const std::vector<ExpectedCamera> expected = {all[0], all[1], all[3], all[2]};
    const auto names = ElementsAt(xml, "kml/Document/Folder/Placemark/name");
    const auto data = ElementsAt(xml, "kml/Document/Folder/Placemark/ExtendedData/Data");
    const auto values = ElementsAt(xml, "kml/Document/Folder/Placemark/ExtendedData/Data/value");
    const auto points = ElementsAt(xml, "kml/Document/Folder/Placemark/Point/coordinates");
    ASSERT_EQ(names.size(), expected.size());
    // Five data fields per camera: type, speed, dirtype, direction and name. The lists run on
    // through the whole file, so camera 2 has the entries 10 to 14, and this count has to hold for
    // the indexing below.
    ASSERT_EQ(data.size(), 5 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ExpectedCamera& e = expected[i];
        EXPECT_EQ(Utf8ToWindows1252(names[i].text), NameWithSpeed(e));
        // Collected by name, so the order of the fields within a placemark doesn't matter. A
        // missing one reads as an empty string and fails the comparison.
        std::map<std::string, std::string> fields;
        for (std::size_t k = 0; k < 5; ++k)
            fields[data[5 * i + k].attributes.at("name")] = values[5 * i + k].text;
        EXPECT_EQ(fields["type"], std::to_string(e.type));
        EXPECT_EQ(fields["speed"], std::to_string(e.speed));
        EXPECT_EQ(fields["dirtype"], std::to_string(e.dirType));
        EXPECT_DOUBLE_EQ(std::stod(fields["direction"]), e.direction);
        EXPECT_EQ(Utf8ToWindows1252(fields["name"]), e.name);
        const std::string& place = points[i].text;
        // The text is longitude, comma, latitude, as in 4.500000,52.250000, and is split at the
        // first comma.
        EXPECT_DOUBLE_EQ(std::stod(place.substr(0, place.find(','))), e.lon);
        EXPECT_DOUBLE_EQ(std::stod(place.substr(place.find(',') + 1)), e.lat);
    }
}

// Every byte a name can hold, and the characters markup gives a meaning, come through the
// XML and JSON writers as the name's characters.
TEST(MarkupText, EscapesEveryByteANameCanHold)
{
    // The bytes 1 to 255. The counter is an int because an 8-bit one could never reach 256 and the
    // loop would not end.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string tricky = "\"quoted\" & <tag> 'a', b \\ \t";

    std::string json = "[";
    AppendJsonString(json, all);
    json += ",";
    AppendJsonString(json, tricky);
    json += "]";
    const nlohmann::json parsed = nlohmann::json::parse(json);
    // The round trip must give back each of the 255 bytes, including those to which Windows-1252
    // assigns no character.
    EXPECT_EQ(Utf8ToWindows1252(parsed[0].get<std::string>()), all);
    EXPECT_EQ(parsed[1].get<std::string>(), tricky);

    // The markup characters go into an attribute, where a parser turns a raw tab into a space;
    // only a character reference brings it back as a tab.
    std::string xml = "<a b=\"";
    AppendXmlText(xml, tricky);
    xml += "\">";
    AppendXmlText(xml, all);
    xml += "</a>";
    std::string error;
    const auto elements = ReadXml(xml, &error);
    ASSERT_EQ(elements.size(), 1u) << error;
    EXPECT_EQ(elements[0].attributes.at("b"), tricky);
    // XML 1.0 has no place for the control characters other than tab, LF and CR.
    std::string expected = all;
    // The writer puts a question mark in place of each control character XML can't hold, so the
    // expected text gets the same.
    for (char& c : expected) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = '?';
    }
    EXPECT_EQ(Utf8ToWindows1252(elements[0].text), expected);
}

// The escaping byte by byte, as plainly as it can be said: the twin of the run-copying writers.
std::string PlainXml(std::string_view windows1252)
{
    std::string out;
    for (const char c : windows1252) {
        // A plain char may be signed, and then bytes from 0x80 up would be negative and fail the
        // comparison below. Going on from there, a tab comes out as "&#9;" and another control
        // character, NUL included, as "?".
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80)
            AppendWindows1252AsUtf8(out, std::string_view(&c, 1));
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else if (c == '\t' || c == '\n' || c == '\r')
            out += "&#" + std::to_string(u) + ";";
        else
            out.push_back(u < 0x20 ? '?' : c);
    }
    return out;
}

// Unlike the XML twin this one loses nothing, because JSON can write any control character as an
// escape. The quotes around the string are part of the result.
std::string PlainJson(std::string_view windows1252)
{
    std::string out = "\"";
    for (const char c : windows1252) {
        const auto u = static_cast<unsigned char>(c);
        char hex[8];
        if (u >= 0x80) {
            AppendWindows1252AsUtf8(out, std::string_view(&c, 1));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            std::snprintf(hex, sizeof hex, "\\u%04x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Runs of plain bytes are copied whole: an escape or a code-page byte at the start, the end,
// next to another or alone must come out as the byte-by-byte escaping gives it.
TEST(MarkupText, CopiesRunsExactlyAsEscapingByteByByte)
{
    // Has plain letters, the characters that are escaped, and bytes from both sides of the limits
    // 0x20 and 0x80. The NUL is added separately because a string made from a literal ends at the
    // first one.
    const std::string alphabet =
        std::string("ab &<>\"'\\\t\n\r\x01\x1f\x7f\x80\x81\x9f\xa0\xe9\xff") + std::string(1, '\0');
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(23);
    // Length 0 is included, so empty text is tried too. Short texts make it likely that special
    // bytes stand at an end or next to each other.
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n)
            text.push_back(alphabet[pick(random)]);
        SCOPED_TRACE(::testing::PrintToString(text));
        // The string starts with an "x" to show that the writer adds to what is there instead of
        // replacing it.
        std::string xml = "x";
        AppendXmlText(xml, text);
        ASSERT_EQ(xml, "x" + PlainXml(text));
        std::string json = "x";
        AppendJsonString(json, text);
        ASSERT_EQ(json, "x" + PlainJson(text));
        // Text that is UTF-8 already keeps its bytes of 0x80 and above.
        const std::string utf8 = Windows1252ToUtf8(text);
        std::string xmlUtf8;
        AppendXmlUtf8Text(xmlUtf8, utf8);
        ASSERT_EQ(xmlUtf8, PlainXml(text));
        std::string jsonUtf8;
        AppendJsonUtf8String(jsonUtf8, utf8);
        ASSERT_EQ(jsonUtf8, PlainJson(text));
    }
}

} // namespace
} // namespace rq
