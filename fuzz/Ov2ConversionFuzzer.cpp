// SPDX-License-Identifier: GPL-3.0-or-later
// The OV2 conversion over arbitrary bytes. The input is the OV2 file; its length picks the
// layout (SourceStructure 0 to 3). A reference walk over the records says whether the
// conversion must succeed and which coordinates each record line must carry.
#include "FuzzSupport.h"

#include "formats/CameraAsciiFormat.h"
#include "import/Ov2Conversion.h"
#include "platform/FileServices.h"

#include <cstdint>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace rq;
using rq::fuzz::Require;

namespace {

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

std::optional<std::int32_t> Int32At(std::string_view bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

// The points of a well-formed file, or nullopt when the conversion must fail: an unknown
// record type, a length too small for its record, or a record running past the end. A point
// record longer than kMostPointRecordLength is passed over.
std::optional<std::vector<Point>> ReferencePoints(std::string_view bytes)
{
    std::vector<Point> points;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto type = static_cast<unsigned char>(bytes[at]);
        if (type == 1) {
            if (bytes.size() - at < 21)
                return std::nullopt;
            at += 21;
            continue;
        }
        if (type > 3)
            return std::nullopt;
        const auto length = Int32At(bytes, at + 1);
        if (!length)
            return std::nullopt;
        const std::int64_t minimum = type == 0 ? 5 : 14;
        if (*length < minimum || static_cast<std::uint64_t>(*length) > bytes.size() - at)
            return std::nullopt;
        // A point record longer than the name cap allows is skipped.
        if (type >= 2 && *length <= kMostPointRecordLength)
            points.push_back({*Int32At(bytes, at + 5), *Int32At(bytes, at + 9)});
        at += static_cast<std::size_t>(*length);
    }
    return points;
}

// value / 100000 with exactly five decimals, computed in integers.
std::string Coordinate(std::int32_t value)
{
    const std::int64_t v = value;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(v < 0 ? -v : v);
    std::string fraction = std::to_string(magnitude % 100000);
    fraction.insert(0, 5 - fraction.size(), '0');
    return (v < 0 ? "-" : "") + std::to_string(magnitude / 100000) + "." + fraction;
}

void CheckName(std::string_view name, std::string_view line)
{
    Require(name.size() >= 2 && name.front() == '"' && name.back() == '"', "the name is quoted",
            line);
    const std::string_view inside = name.substr(1, name.size() - 2);
    Require(inside.find_first_of("\",\r\n") == std::string_view::npos,
            "the name holds no quote, comma, CR or LF", line);
    Require(inside.find("  ") == std::string_view::npos, "the name holds no double blank", line);
    Require(inside.empty() || inside.front() != ' ', "the name starts with no blank", line);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    rq::fuzz::UseNoHelperThreads();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = rq::fuzz::AsBytes(data, size);
    const int sourceStructure = static_cast<int>(size % 4);
    // The source keeps its descriptor across inputs; the target is removed before each.
    static const std::string folder = rq::fuzz::FreshSubfolder("ov2");
    static rq::fuzz::ReusedFile source(JoinPath(folder, "points.ov2"));
    static const std::string target = JoinPath(folder, "points.asc");
    static std::string output;
    source.Put(bytes);
    ::unlink(target.c_str());

    const bool converted =
        ConvertOv2File(source.Path(), target, static_cast<SourceStructure>(sourceStructure));
    const auto expected = ReferencePoints(bytes);
    Require(converted == expected.has_value(),
            converted ? "a malformed file does not convert" : "a well-formed file converts");
    if (!converted)
        return 0;

    rq::fuzz::ReadFileInto(target, output);
    const std::string head =
        CameraAsciiHeader(static_cast<SourceStructure>(sourceStructure)) + "\r\n\r\n";
    Require(output.compare(0, head.size(), head) == 0, "the output starts with the header", output);
    const std::string_view tail =
        sourceStructure == 2 || sourceStructure == 3 ? ", 0, 0" : std::string_view{};

    std::string_view rest = std::string_view(output).substr(head.size());
    std::size_t index = 0;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        Require(end != std::string_view::npos, "every line ends in CR LF", rest);
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        Require(index < expected->size(), "one record line per point record", line);
        Require(line.find_first_of("\r\n") == std::string_view::npos,
                "no CR or LF inside a record line", line);
        const Point& point = (*expected)[index++];
        const std::string coordinates = Coordinate(point.x) + ", " + Coordinate(point.y) + ", ";
        Require(line.substr(0, coordinates.size()) == coordinates,
                "X and Y are the record's coordinates with five decimals", line);
        line.remove_prefix(coordinates.size());
        Require(line.size() >= tail.size() && line.substr(line.size() - tail.size()) == tail,
                "the record ends in the layout's tail", line);
        line.remove_suffix(tail.size());
        CheckName(line, line);
    }
    Require(index == expected->size(), "one record line per point record");
    return 0;
}
