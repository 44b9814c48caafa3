// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/Ov2Reader.h"

#include "import/Ov2Conversion.h"
#include "platform/BinaryFile.h"
#include "sources/SourceClassification.h"

namespace rq {

namespace {

// The import's record layout: a type byte; types 0, 2 and 3 give the record's whole length,
// type 1 is always 21 bytes; 2 and 3 then hold longitude and latitude in 1/100000 degree
// and the zero-ended name.
constexpr std::int32_t kSkipperHeaderLength = 5;
constexpr std::uint64_t kDeletedRecordBody = 20;
constexpr std::int32_t kPointHeaderLength = 13;

} // namespace

SourceReadResult ReadOv2File(const SourceReadRequest& request)
{
    BinaryReader reader;
    if (!reader.Open(request.path))
        return SourceReadResult::Failure("cannot be read");
    SourceReadResult result;
    std::string scratch;
    std::string_view text;
    std::uint8_t type = 0;
    std::uint64_t recordStart = 0;
    std::uint64_t records = 0;
    const auto at = [&](const std::string& why) {
        return SourceReadResult::Failure("byte " + std::to_string(recordStart) + ": " + why);
    };
    while ((recordStart = reader.Position(), reader.ReadByte(type))) {
        if ((++records & 0xFFF) == 0) {
            if (request.stop.stop_requested()) {
                result.status = SourceReadResult::Status::Stopped;
                return result;
            }
            if (request.progress)
                request.progress(reader.Position());
        }
        std::int32_t length = 0;
        if (type == 0) {
            if (!reader.ReadInt32LE(length) || length < kSkipperHeaderLength ||
                !reader.Skip(static_cast<std::uint64_t>(length - kSkipperHeaderLength)))
                return at("record cut short");
        } else if (type == 1) {
            if (!reader.Skip(kDeletedRecordBody))
                return at("record cut short");
        } else if (type == 2 || type == 3) {
            std::int32_t longitude = 0;
            std::int32_t latitude = 0;
            if (!reader.ReadInt32LE(length) || !reader.ReadInt32LE(longitude) ||
                !reader.ReadInt32LE(latitude) || length <= kPointHeaderLength ||
                !reader.ReadView(static_cast<std::uint64_t>(length - kPointHeaderLength), text,
                                 scratch))
                return at("record cut short");
            CameraRecord camera;
            camera.longitude = longitude / 100000.0;
            camera.latitude = latitude / 100000.0;
            camera.file = request.displayName;
            camera.line = recordStart;
            if (!AreSourceCoordinatesValid(camera.longitude, camera.latitude)) {
                result.passedOver.Add(request.displayName, recordStart, "coordinates", text);
                continue;
            }
            // The import's cleaning, without the quotes it adds.
            std::string quoted = CleanPointName(text);
            camera.name = quoted.substr(1, quoted.size() - 2);
            if (request.classification)
                request.classification->Complete(camera, false);
            result.cameras.push_back(std::move(camera));
        } else {
            return at("record type " + std::to_string(type));
        }
    }
    if (reader.Failed())
        return SourceReadResult::Failure("read error");
    return result;
}

} // namespace rq
