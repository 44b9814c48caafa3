// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/KmlReader.h"

#include "formats/Windows1252.h"
#include "sources/SourceClassification.h"
#include "sources/XmlStream.h"

#include <optional>
#include <vector>

namespace rq {

namespace {

// Turns the placemarks of a KML document into camera records while the XML goes by, without
// building a tree. Start tags note what is being entered and switch text collecting on, end tags
// store the text in the current mark or folder, and the end of a placemark hands the mark to
// Finish, which passes it on as a camera or reports it as passed over. Both handlers share a depth
// count that must go up and down in step, since it decides which name belongs to which element.
class KmlStream : public XmlStream
{
public:
    KmlStream(const SourceReadRequest& request, SourceReadResult& result)
        : m_request(request), m_result(result)
    {
    }

protected:
    // Decides from depth and state which texts are worth collecting; EndElement tests matching
    // conditions to put each text in its place.
    void StartElement(std::string_view name, const char** attributes) override
    {
        const std::string_view local = LocalName(name);
        ++m_depth;
        if (local == "Folder") {
            // The depth is kept with the folder so that its end and its direct name child can be
            // told from those of deeper elements.
            m_folders.push_back(Folder{m_depth, {}});
        } else if (local == "Placemark" && !m_inPlacemark) {
            m_inPlacemark = true;
            m_placemarkDepth = m_depth;
            // A fresh mark drops the name, point and data of the placemark before, which would
            // otherwise carry over.
            m_mark = Mark{};
            m_mark.line = CurrentLine();
        } else if (m_inPlacemark) {
            // The texts a placemark keeps: its own name, a Data value, its point's coordinates.
            if ((local == "name" && m_depth == m_placemarkDepth + 1) ||
                (local == "value" && !m_dataName.empty()) ||
                (local == "coordinates" && m_mark.hasPoint)) {
                StartText();
            } else if (local == "Data") {
                const char* dataName = Attribute(attributes, "name");
                // A Data element without a name gets the empty key, and that keeps its value from
                // being collected.
                m_dataName = dataName ? dataName : "";
            } else if (local == "Point") {
                m_mark.hasPoint = true;
            }
        } else if (local == "name" && !m_folders.empty() && m_depth == m_folders.back().depth + 1) {
            StartText();
        }
    }

    // The depth is lowered last, so in here it is still that of the element being closed, the same
    // number StartElement saw for it.
    void EndElement(std::string_view name) override
    {
        const std::string_view local = LocalName(name);
        if (m_inPlacemark) {
            if (m_depth == m_placemarkDepth) {
                Finish();
                m_inPlacemark = false;
            } else if (local == "name" && m_depth == m_placemarkDepth + 1) {
                m_mark.name = Text();
            } else if (local == "value" && !m_dataName.empty() && m_mark.data.size() < 64) {
                // A placemark keeps at most 64 pairs, however many the document holds; later ones
                // are dropped.
                m_mark.data.emplace_back(m_dataName, Text());
            } else if (local == "Data") {
                m_dataName.clear();
            } else if (local == "coordinates" && m_mark.hasPoint && !m_mark.coordinates) {
                // The first coordinates stay; those of a further point in the same placemark are
                // ignored.
                m_mark.coordinates = Text();
            }
        } else if (local == "Folder" && !m_folders.empty() && m_folders.back().depth == m_depth) {
            m_folders.pop_back();
        } else if (local == "name" && !m_folders.empty() && m_depth == m_folders.back().depth + 1) {
            m_folders.back().name = Text();
        }
        --m_depth;
    }

private:
    struct Folder
    {
        int depth = 0;
        std::string name;
    };
    struct Mark
    {
        std::uint64_t line = 0;
        std::string name;
        bool hasPoint = false;
        std::optional<std::string> coordinates;
        std::vector<std::pair<std::string, std::string>> data;
    };

    // Of duplicate keys the first wins. The pointer leads into m_mark and holds only until the
    // next placemark replaces it.
    const std::string* DataValue(std::string_view key) const
    {
        for (const auto& [k, v] : m_mark.data) {
            if (k == key)
                return &v;
        }
        return nullptr;
    }

    void Finish()
    {
        if (!m_mark.coordinates) {
            m_result.passedOver.Add(m_request.displayName, m_mark.line, "no point", "<Placemark>");
            return;
        }
        // "lon,lat[,alt]" with blanks allowed around; only the first tuple counts.
        // Blanks around a tuple's commas are not KML, but some tools write them.
        std::string joined;
        // Blanks next to a comma go, other blanks stay as separators between tuples: "13.4 , 52.5
        // ,0" becomes "13.4,52.5,0", while "13.4,52.5 13.5,52.6" keeps its blank and is cut there
        // below.
        for (char c : *m_mark.coordinates) {
            const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            if (blank && !joined.empty() && joined.back() == ',')
                continue;
            if (c == ',')
                while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t' ||
                                           joined.back() == '\r' || joined.back() == '\n'))
                    joined.pop_back();
            joined += c;
        }
        std::string_view text = joined;
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        text = first == std::string_view::npos ? std::string_view() : text.substr(first);
        text = text.substr(0, text.find_first_of(" \t\r\n"));
        const std::size_t comma = text.find(',');
        std::optional<double> lon, lat;
        if (comma != std::string_view::npos) {
            lon = ParseSourceNumber(text.substr(0, comma));
            std::string_view rest = text.substr(comma + 1);
            // The altitude is optional: without a second comma the whole rest is the latitude.
            lat = ParseSourceNumber(rest.substr(0, rest.find(',')));
        }
        // Text without a comma, or blank text, leaves both numbers empty and ends here too.
        if (!lon || !lat || !AreSourceCoordinatesValid(*lon, *lat)) {
            m_result.passedOver.Add(m_request.displayName, m_mark.line, "coordinates",
                                    std::string(text.substr(0, 80)));
            return;
        }
        CameraRecord camera;
        camera.longitude = *lon;
        camera.latitude = *lat;
        camera.file = m_file;
        camera.line = m_mark.line;
        if (const std::string* type = DataValue("type"))
            camera.type = TypeOfTypeText(*type);
        FinishXmlCamera(camera,
                        XmlCameraTexts{m_mark.name, DataValue("name"), DataValue("speed"),
                                       DataValue("dirtype"), DataValue("direction")},
                        m_request, m_result,
                        m_folders.empty() ? std::string()
                                          : Utf8ToWindows1252(m_folders.back().name));
    }

    const SourceReadRequest& m_request;
    SourceReadResult& m_result;
    int m_depth = 0;
    std::vector<Folder> m_folders;
    bool m_inPlacemark = false;
    int m_placemarkDepth = 0;
    std::string m_dataName;
    Mark m_mark;
    // Made once and shared by the cameras. It reads m_request, so it must be declared after it:
    // members are initialised in the order of their declaration.
    std::shared_ptr<const std::string> m_file =
        std::make_shared<const std::string>(m_request.displayName);
};

} // namespace

SourceReadResult ReadKmlFile(const SourceReadRequest& request)
{
    SourceReadResult result;
    KmlStream stream(request, result);
    std::string error;
    result.status = stream.Parse(request, error);
    // A failed parse gives up the cameras gathered so far and returns just the error; with another
    // status they are returned.
    if (result.status == SourceReadResult::Status::Failed)
        return SourceReadResult::NotRead(error);
    return result;
}

SourceReadResult ReadKmlBytes(std::string_view bytes, const SourceReadRequest& request)
{
    SourceReadResult result;
    KmlStream stream(request, result);
    std::string error;
    result.status = stream.ParseBytes({bytes}, request.stop, error);
    if (result.status == SourceReadResult::Status::Failed)
        return SourceReadResult::NotRead(error);
    return result;
}

} // namespace rq
