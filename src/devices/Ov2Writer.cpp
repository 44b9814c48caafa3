// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "import/Ov2Conversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace rq {

namespace {

// OV2, little-endian throughout:
// - point (type 2): type byte, int32 length = 13 + name bytes + 1, int32 longitude, int32
//   latitude (degrees times 100,000), the name, a zero byte;
// - skipper (type 1): type byte, int32 length of the block it opens (itself included), then
//   the block's rectangle as int32 east, north, west, south. A device skips a block whose
//   rectangle is far away, so the points go into nested blocks of nearby points.
constexpr std::size_t kPointHeaderSize = 13;
// Points gathered per type before they are sorted into blocks: memory stays bounded.
constexpr std::size_t kPointsPerTree = 65536;
// The most points of a block that holds no block.
constexpr std::size_t kPointsPerLeaf = 16;

void PutInt32(char* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<char>(u & 0xFFu);
    at[1] = static_cast<char>((u >> 8) & 0xFFu);
    at[2] = static_cast<char>((u >> 16) & 0xFFu);
    at[3] = static_cast<char>(u >> 24);
}

void AppendInt32(std::string& out, std::int32_t value)
{
    char bytes[4];
    PutInt32(bytes, value);
    out.append(bytes, 4);
}

struct Point
{
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    std::uint32_t nameStart = 0;
    std::uint32_t nameSize = 0;
};

// The points of one type not written yet.
struct PendingPoints
{
    std::vector<Point> points;
    std::string names;
};

// Writes points [begin, end) as a block: a skipper with their rectangle, then the points, or
// two blocks of halves split across the longer side.
void WriteBlock(std::vector<Point>::iterator begin, std::vector<Point>::iterator end,
                const std::string& names, std::string& out)
{
    std::int32_t east = begin->lon;
    std::int32_t west = begin->lon;
    std::int32_t north = begin->lat;
    std::int32_t south = begin->lat;
    for (auto p = begin; p != end; ++p) {
        east = std::max(east, p->lon);
        west = std::min(west, p->lon);
        north = std::max(north, p->lat);
        south = std::min(south, p->lat);
    }
    const std::size_t skipper = out.size();
    out.push_back('\x01');
    out.append(4, '\0');
    AppendInt32(out, east);
    AppendInt32(out, north);
    AppendInt32(out, west);
    AppendInt32(out, south);
    const auto count = static_cast<std::size_t>(end - begin);
    if (count <= kPointsPerLeaf) {
        // The names lie in the order the cameras came, far apart once the points are sorted
        // into blocks: asked for all at once, their cache misses overlap.
        for (auto p = begin; p != end; ++p)
            __builtin_prefetch(names.data() + p->nameStart);
        for (auto p = begin; p != end; ++p) {
            out.push_back('\x02');
            AppendInt32(out, static_cast<std::int32_t>(kPointHeaderSize + p->nameSize + 1));
            AppendInt32(out, p->lon);
            AppendInt32(out, p->lat);
            out.append(names, p->nameStart, p->nameSize);
            out.push_back('\0');
        }
    } else {
        const auto middle = begin + static_cast<std::ptrdiff_t>(count / 2);
        const bool byLongitude =
            static_cast<std::int64_t>(east) - west >= static_cast<std::int64_t>(north) - south;
        std::nth_element(begin, middle, end, [byLongitude](const Point& a, const Point& b) {
            return byLongitude ? a.lon < b.lon : a.lat < b.lat;
        });
        WriteBlock(begin, middle, names, out);
        WriteBlock(middle, end, names, out);
    }
    PutInt32(out.data() + skipper + 1, static_cast<std::int32_t>(out.size() - skipper));
}

// One "<caption>.ov2" per type with "<caption>.bmp" beside it (22 x 22).
class Ov2Writer : public DeviceWriter
{
public:
    explicit Ov2Writer(const DeviceWriterContext& context) : m_files(context, ".ov2", 22) {}

    bool Open(DeviceExportResult& result) override { return m_files.Open(result); }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        const auto t = static_cast<std::size_t>(c.type);
        if (!m_files.Has(c.type) && !m_files.FileOf(c.type, result))
            return false;
        PendingPoints& pending = m_pending[t];
        Point point;
        point.lon = ScaledDegrees(c.longitude);
        point.lat = ScaledDegrees(c.latitude);
        point.nameStart = static_cast<std::uint32_t>(pending.names.size());
        AppendName(pending.names, c);
        point.nameSize = static_cast<std::uint32_t>(pending.names.size() - point.nameStart);
        pending.points.push_back(point);
        if (pending.points.size() >= kPointsPerTree || pending.names.size() >= (1u << 30))
            return WritePending(c.type, result);
        return true;
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        for (int t = 1; t <= 5; ++t) {
            if (!WritePending(t, result))
                return false;
        }
        return m_files.Finish(result);
    }

    void Abandon() override { m_files.Abandon(); }

private:
    // The name and the speed, a zero byte inside as a blank, cut so that the project's reader
    // takes it whole; a cut keeps the speed.
    static void AppendName(std::string& out, const DecidedCamera& c)
    {
        const std::size_t start = out.size();
        std::string_view name = c.Name();
        char suffix[16];
        std::size_t suffixSize = 0;
        if (c.speedValue > 0) {
            if (!name.empty())
                suffix[suffixSize++] = ' ';
            suffixSize = static_cast<std::size_t>(
                std::to_chars(suffix + suffixSize, suffix + sizeof suffix, c.speedValue).ptr -
                suffix);
        }
        if (name.size() + suffixSize > kMaxPointNameLength)
            name = name.substr(0, kMaxPointNameLength - suffixSize);
        out.append(name);
        out.append(suffix, suffixSize);
        if (name.find('\0') != std::string_view::npos)
            std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\0', ' ');
    }

    bool WritePending(int type, DeviceExportResult& result)
    {
        PendingPoints& pending = m_pending[static_cast<std::size_t>(type)];
        if (pending.points.empty())
            return true;
        DeviceFile* file = m_files.FileOf(type, result);
        if (!file)
            return false;
        WriteBlock(pending.points.begin(), pending.points.end(), pending.names, file->Buffer());
        pending.points.clear();
        pending.names.clear();
        return file->Written() || FailWriting(result, file->Target());
    }

    TypeFolderFiles m_files;
    std::array<PendingPoints, 6> m_pending;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeOv2Writer(const DeviceWriterContext& context)
{
    return std::make_unique<Ov2Writer>(context);
}

} // namespace rq
