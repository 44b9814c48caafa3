// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/GpxReader.h"

#include "sources/SourceClassification.h"
#include "sources/XmlStream.h"

#include <array>
#include <optional>

namespace rq {

namespace {

// A waypoint's texts live in buffers kept from one waypoint to the next: a GPX file of a
// million waypoints then allocates next to nothing per waypoint.
class GpxStream : public XmlStream
{
public:
    GpxStream(const SourceReadRequest& request, SourceReadResult& result)
        : m_request(request), m_result(result)
    {
    }

protected:
    void StartElement(std::string_view name, const char** attributes) override
    {
        if (!m_inPoint) {
            if (LocalName(name) == "wpt") {
                m_inPoint = true;
                m_line = CurrentLine();
                m_given = 0;
                const char* lat = Attribute(attributes, "lat");
                const char* lon = Attribute(attributes, "lon");
                m_latitude = lat ? ParseSourceNumber(lat) : std::nullopt;
                m_longitude = lon ? ParseSourceNumber(lon) : std::nullopt;
            }
            return;
        }
        ++m_depth;
        // Only the point's own fields and its extensions' rq: fields are of interest.
        if (FieldOf(name) != kNone)
            StartText();
    }

    void EndElement(std::string_view name) override
    {
        if (!m_inPoint)
            return;
        if (m_depth == 0) {
            if (LocalName(name) == "wpt")
                Finish();
            m_inPoint = false;
            return;
        }
        if (const int field = FieldOf(name); field != kNone) {
            m_texts[field] = Text();
            m_given |= 1u << field;
        }
        --m_depth;
    }

private:
    enum Field {
        kName,
        kType,
        kCourse,
        kRqType,
        kRqSpeed,
        kRqDirType,
        kRqDirection,
        kRqName,
        kFields,
        kNone = -1
    };

    // The field an element of the waypoint (at the current depth) fills, kNone for none.
    int FieldOf(std::string_view name) const
    {
        const std::string_view local = LocalName(name);
        if (NamespaceOf(name) == kRadarquillCameraNamespace) {
            if (local == "type")
                return kRqType;
            if (local == "speed")
                return kRqSpeed;
            if (local == "dirtype")
                return kRqDirType;
            if (local == "direction")
                return kRqDirection;
            if (local == "name")
                return kRqName;
            return kNone;
        }
        if (m_depth != 1)
            return kNone;
        if (local == "name")
            return kName;
        if (local == "type")
            return kType;
        if (local == "course")
            return kCourse;
        return kNone;
    }

    const std::string* Given(int field) const
    {
        return (m_given & (1u << field)) != 0 ? &m_texts[field] : nullptr;
    }

    void Finish()
    {
        if (!m_latitude || !m_longitude || !AreSourceCoordinatesValid(*m_longitude, *m_latitude)) {
            m_result.passedOver.Add(m_request.displayName, m_line, "coordinates", "<wpt>");
            return;
        }
        CameraRecord camera;
        camera.longitude = *m_longitude;
        camera.latitude = *m_latitude;
        camera.file = m_request.displayName;
        camera.line = m_line;
        if (const std::string* rqType = Given(kRqType))
            camera.type = ParseSourceWholeNumber(*rqType, 1, 5).value_or(0);
        if (const std::string* type = Given(kType); camera.type == 0 && type)
            camera.type = TypeOfTypeText(*type);
        // GPX 1.0's course is the direction of travel, unless the extensions say otherwise.
        if (const std::string* course = Given(kCourse); course && !Given(kRqDirType)) {
            if (const auto degrees = ParseSourceNumber(*course)) {
                camera.dirType = CameraRecord::kOneDirection;
                camera.direction = NormalisedDirection(*degrees);
            }
        }
        const std::string* name = Given(kName);
        FinishXmlCamera(camera,
                        XmlCameraTexts{name ? std::string_view(*name) : std::string_view(),
                                       Given(kRqName), Given(kRqSpeed), Given(kRqDirType),
                                       Given(kRqDirection)},
                        m_request, m_result);
    }

    const SourceReadRequest& m_request;
    SourceReadResult& m_result;
    bool m_inPoint = false;
    int m_depth = 0;
    std::uint64_t m_line = 0;
    std::optional<double> m_latitude, m_longitude;
    std::array<std::string, kFields> m_texts;
    unsigned m_given = 0;
};

} // namespace

SourceReadResult ReadGpxFile(const SourceReadRequest& request)
{
    SourceReadResult result;
    GpxStream stream(request, result);
    std::string error;
    result.status = stream.Parse(request, error);
    if (result.status == SourceReadResult::Status::Failed)
        return SourceReadResult::Failure(error);
    return result;
}

} // namespace rq
