// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/TxtReader.h"

#include "import/IImportObserver.h"
#include "import/TextConversion.h"
#include "sources/SourceClassification.h"

#include <memory>
#include <string>

namespace rq {

namespace {

// Runs the text import's conversion over one file and turns the records it keeps into cameras. The
// request's stop token reaches the conversion through an observer that answers its cancel
// question. Once the conversion returns, its report entries become passed-over lines, and its
// records are walked type by type, so the cameras come out grouped by type and not in file order.
class StopObserver : public NullImportObserver
{
public:
    explicit StopObserver(std::stop_token stop) : m_stop(std::move(stop)) {}
    bool CancelRequested() override { return m_stop.stop_requested(); }

private:
    std::stop_token m_stop;
};

} // namespace

SourceReadResult ReadTxtFile(const SourceReadRequest& request,
                             std::shared_ptr<const cSettingsClass> settings)
{
    StopObserver observer(request.stop);
    TextConversion conversion(std::string(), std::string(), std::move(settings), observer);
    conversion.ReadTextSource(request.path);
    SourceReadResult result;
    // Tested before the failure check, so a cancelled read is told as Stopped and not as an
    // unreadable file; cameras already converted are dropped.
    if (request.stop.stop_requested()) {
        result.status = SourceReadResult::Status::Stopped;
        return result;
    }
    // A failure that still yielded cameras is not an error here: they are returned, and the
    // reasons go into the report below.
    if (conversion.FailedFiles() > 0 && conversion.CamerasRead() == 0) {
        const auto entries = conversion.Report().Entries();
        return SourceReadResult::NotRead(entries.empty() ? "cannot be read"
                                                         : entries.back().reason);
    }
    for (const PassReportEntry& e : conversion.Report().Entries())
        result.passedOver.Add(request.displayName, e.line, e.reason, e.text);
    // One string shared by every camera of the file, instead of a copy in each.
    const auto file = std::make_shared<const std::string>(request.displayName);
    for (int type = 1; type <= 5; ++type) {
        for (std::size_t i = 0; i < conversion.RecordCount(type); ++i) {
            const TextRecord r = conversion.Record(type, i);
            CameraRecord camera;
            const auto x = ParseSourceNumber(r.x);
            const auto y = ParseSourceNumber(r.y);
            if (!x || !y || !AreSourceCoordinatesValid(*x, *y)) {
                result.passedOver.Add(request.displayName, 0, "coordinates",
                                      std::string(r.x) + "," + std::string(r.y));
                continue;
            }
            camera.longitude = *x;
            camera.latitude = *y;
            camera.type = type;
            // A speed or dirType that gives no number in range becomes 0; only bad coordinates
            // cost the camera its place.
            camera.speed = ParseSourceWholeNumber(r.speed, 0, 999).value_or(0);
            camera.dirType = ParseSourceWholeNumber(r.dirType, 0, 2).value_or(0);
            if (camera.dirType != CameraRecord::kAllDirections)
                camera.direction = NormalisedDirection(ParseSourceNumber(r.direction).value_or(0));
            camera.file = file;
            result.cameras.push_back(std::move(camera));
        }
    }
    return result;
}

} // namespace rq
