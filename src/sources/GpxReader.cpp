// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/GpxReader.h"

#include "formats/Windows1252.h"
#include "sources/SourceClassification.h"
#include "sources/XmlStream.h"

#include <optional>

namespace rq {

namespace {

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
        const std::string_view local = LocalName(name);
        if (!m_inPoint) {
            if (local == "wpt") {
                m_inPoint = true;
                m_point = Point{};
                m_point.line = CurrentLine();
                const char* lat = Attribute(attributes, "lat");
                const char* lon = Attribute(attributes, "lon");
                m_point.latitude = lat ? ParseSourceNumber(lat) : std::nullopt;
                m_point.longitude = lon ? ParseSourceNumber(lon) : std::nullopt;
            }
            return;
        }
        ++m_depth;
        // Only the point's own fields and its extensions' rq: fields are of interest.
        const bool own = NamespaceOf(name) == kRadarquillCameraNamespace;
        if ((m_depth == 1 &&
             (local == "name" || local == "type" || local == "course" || local == "desc")) ||
            own)
            StartText();
    }

    void EndElement(std::string_view name) override
    {
        if (!m_inPoint)
            return;
        const std::string_view local = LocalName(name);
        if (m_depth == 0) {
            if (local == "wpt")
                Finish();
            m_inPoint = false;
            return;
        }
        if (NamespaceOf(name) == kRadarquillCameraNamespace) {
            if (local == "type")
                m_point.rqType = Text();
            else if (local == "speed")
                m_point.rqSpeed = Text();
            else if (local == "dirtype")
                m_point.rqDirType = Text();
            else if (local == "direction")
                m_point.rqDirection = Text();
            else if (local == "name")
                m_point.rqName = Text();
        } else if (m_depth == 1) {
            if (local == "name")
                m_point.name = Text();
            else if (local == "type")
                m_point.type = Text();
            else if (local == "course")
                m_point.course = Text();
        }
        --m_depth;
    }

private:
    struct Point
    {
        std::uint64_t line = 0;
        std::optional<double> latitude, longitude;
        std::optional<std::string> name, type, course;
        std::optional<std::string> rqType, rqSpeed, rqDirType, rqDirection, rqName;
    };

    void Finish()
    {
        if (!m_point.latitude || !m_point.longitude ||
            !AreSourceCoordinatesValid(*m_point.longitude, *m_point.latitude)) {
            m_result.passedOver.Add(m_request.displayName, m_point.line, "coordinates", "<wpt>");
            return;
        }
        CameraRecord camera;
        camera.longitude = *m_point.longitude;
        camera.latitude = *m_point.latitude;
        camera.file = m_request.displayName;
        camera.line = m_point.line;
        camera.name = Utf8ToWindows1252(m_point.rqName ? *m_point.rqName
                                                       : m_point.name.value_or(std::string()));
        if (m_point.rqType)
            camera.type = ParseSourceWholeNumber(*m_point.rqType, 1, 5).value_or(0);
        if (camera.type == 0 && m_point.type)
            camera.type = TypeOfTypeText(*m_point.type);
        bool speedGiven = false;
        if (m_point.rqSpeed) {
            if (const auto speed = ParseSourceWholeNumber(*m_point.rqSpeed, 0, 999)) {
                camera.speed = *speed;
                speedGiven = true;
            }
        }
        if (m_point.rqDirType) {
            camera.dirType = ParseSourceWholeNumber(*m_point.rqDirType, 0, 2).value_or(0);
            if (m_point.rqDirection)
                camera.direction =
                    NormalisedDirection(ParseSourceNumber(*m_point.rqDirection).value_or(0.0));
        } else if (m_point.course) {
            if (const auto course = ParseSourceNumber(*m_point.course)) {
                camera.dirType = CameraRecord::kOneDirection;
                camera.direction = NormalisedDirection(*course);
            }
        }
        if (camera.dirType == CameraRecord::kAllDirections)
            camera.direction = 0;
        if (m_request.classification)
            m_request.classification->Complete(camera, speedGiven);
        m_result.cameras.push_back(std::move(camera));
    }

    const SourceReadRequest& m_request;
    SourceReadResult& m_result;
    bool m_inPoint = false;
    int m_depth = 0;
    Point m_point;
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
