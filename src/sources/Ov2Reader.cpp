// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/Ov2Reader.h"

#include "formats/Ov2Layout.h"
#include "import/Ov2Conversion.h"
#include "sources/SourceClassification.h"

namespace rq {

SourceReadResult ReadOv2File(const SourceReadRequest& request)
{
    BinaryReader reader;
    if (!reader.Open(request.path))
        return SourceReadResult::Failure("cannot be read");
    SourceReadResult result;
    std::string scratch;
    std::string fault;
    Ov2Record record;
    std::uint64_t records = 0;
    for (;;) {
        if ((++records & 0xFFF) == 0) {
            if (request.stop.stop_requested()) {
                result.status = SourceReadResult::Status::Stopped;
                return result;
            }
            if (request.progress)
                request.progress(reader.Position());
        }
        const bool read = ReadOv2Record(reader, scratch, record, fault);
        if (!read && !fault.empty())
            return SourceReadResult::Failure("byte " + std::to_string(record.start) + ": " + fault);
        if (!read)
            break;
        if (record.kind == Ov2Record::Kind::TooLarge) {
            result.passedOver.Add(request.displayName, record.start,
                                  "record length " + std::to_string(record.length) + " too large",
                                  {});
            continue;
        }
        if (record.kind != Ov2Record::Kind::Point)
            continue;
        CameraRecord camera;
        camera.longitude = record.longitude / 100000.0;
        camera.latitude = record.latitude / 100000.0;
        camera.file = request.displayName;
        camera.line = record.start;
        if (!AreSourceCoordinatesValid(camera.longitude, camera.latitude)) {
            result.passedOver.Add(request.displayName, record.start, "coordinates", record.text);
            continue;
        }
        // The import's cleaning, without the quotes it adds.
        std::string quoted = CleanPointName(record.text);
        camera.name = quoted.substr(1, quoted.size() - 2);
        if (request.classification)
            request.classification->Complete(camera, false);
        result.cameras.push_back(std::move(camera));
    }
    return result;
}

} // namespace rq
