// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "devices/DeviceText.h"
#include "devices/MarkupText.h"

namespace rq {

namespace {

// Streams cameras into one GeoJSON file through a DeviceFile. Open writes the head of the
// collection, Finish closes the array and commits. Between them, features arrive either one at a
// time through Add or as ready bytes through AddFormatted, made by the function that Format
// returns; both ways share AppendFeature. m_any records whether a feature has been written, which
// decides where separators go and how the array is closed.
constexpr std::string_view kSeparator = ",\r\n";

// The end of each camera file's features: its name and the closing braces, escaped once.
std::vector<std::string> FeatureEnds(const DeviceWriterContext& context)
{
    // One entry per camera file in the order of context.fileNames, since AppendFeature looks the
    // text up by the camera's file index.
    std::vector<std::string> ends;
    for (const std::string& name : context.fileNames) {
        std::string& end = ends.emplace_back(",\"file\":");
        AppendJsonString(end, name);
        end += "}}";
    }
    return ends;
}

void AppendFeature(std::string& out, const DecidedCamera& c,
                   const std::vector<std::string>& featureEnds)
{
    out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
    AppendSixDecimals(out, c.longitude);
    out.push_back(',');
    AppendSixDecimals(out, c.latitude);
    out += "]},\"properties\":{\"type\":";
    // Written as a single character, so the type must lie between 0 and 9; the same holds for
    // dirType below.
    out.push_back(static_cast<char>('0' + c.type));
    out += ",\"speed\":";
    AppendWholeNumber(out, c.speedValue);
    out += ",\"dirtype\":";
    out.push_back(static_cast<char>('0' + c.dirType));
    out += ",\"direction\":";
    AppendShortestNumber(out, c.direction);
    out += ",\"name\":";
    AppendJsonString(out, c.Name());
    // The index is not checked: c.file must be below the number of file names the ends were built
    // from. The text also closes the properties and the feature opened above.
    out += featureEnds[c.file];
}

// A FeatureCollection of Points, one feature a line, properties type, speed, dirtype,
// direction (of travel, degrees from north), name and file. Coordinates with six decimals,
// as RFC 7946 advises.
class GeoJsonWriter : public DeviceWriter
{
public:
    explicit GeoJsonWriter(const DeviceWriterContext& context)
        : m_context(context), m_featureEnds(FeatureEnds(context))
    {
    }

    bool Open(DeviceExportResult& result) override
    {
        if (!CreateTargetFile(m_file, m_context.request.target, result))
            return false;
        m_file.Buffer() += "{\"type\":\"FeatureCollection\",\"features\":[\r\n";
        return true;
    }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        std::string& out = m_file.Buffer();
        if (m_any)
            out += kSeparator;
        m_any = true;
        AppendFeature(out, c, m_featureEnds);
        return m_file.Written() || FailWriting(result, m_file.Target());
    }

    // Every feature after a separator; the first one's is dropped in AddFormatted.
    DecidedCameraFormat Format() const override
    {
        // Captures m_featureEnds by reference, so the function must not be used after this writer
        // is gone. It leaves m_any alone, as it cannot know whether its batch will be the first
        // one written.
        return [&ends = m_featureEnds](std::span<const DecidedCamera> cameras, std::string& out) {
            for (const DecidedCamera& c : cameras) {
                out += kSeparator;
                AppendFeature(out, c, ends);
            }
        };
    }

    bool AddFormatted(std::span<const DecidedCamera> cameras, std::string_view bytes,
                      DeviceExportResult& result) override
    {
        // An empty batch has no separator to strip, and setting m_any for it would put a comma
        // before the first real feature.
        if (cameras.empty())
            return true;
        if (!m_any)
            bytes.remove_prefix(kSeparator.size());
        m_any = true;
        return m_file.Write(bytes) || FailWriting(result, m_file.Target());
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        // Separators stand before features, so no comma is left over here. Without features the
        // head's own line break already precedes the bracket.
        m_file.Buffer() += m_any ? "\r\n]}\r\n" : "]}\r\n";
        return CommitAll({&m_file}, result);
    }

    void Abandon() override { m_file.Abandon(); }

private:
    const DeviceWriterContext& m_context;
    const std::vector<std::string> m_featureEnds;
    DeviceFile m_file;
    bool m_any = false;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeGeoJsonWriter(const DeviceWriterContext& context)
{
    return std::make_unique<GeoJsonWriter>(context);
}

} // namespace rq
