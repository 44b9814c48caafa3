// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/Ov2Reader.h"

#include "import/Ov2Conversion.h"
#include "import/Ov2Records.h"
#include "platform/BinaryFile.h"
#include "sources/SourceClassification.h"

#include <memory>
#include <string>

namespace rq {

// Reads an OV2 file record by record and turns each point into a camera, with the byte offset of
// its record in place of a line number. A faulty record ends the read without cameras, whereas an
// oversized record or one with unusable coordinates is only noted as passed over. A stop request
// returns what was gathered up to then.
SourceReadResult ReadOv2File(const SourceReadRequest& request)
{
    BinaryReader reader;
    if (!reader.Open(request.path))
        return SourceReadResult::NotRead("cannot be read");
    SourceReadResult result;
    Ov2Records records(reader);
    // One string shared by the cameras, so the name is not copied for each.
    const auto file = std::make_shared<const std::string>(request.displayName);
    std::uint64_t count = 0;
    for (;;) {
        const Ov2Records::Step step = records.Next();
        if (step == Ov2Records::Step::End)
            break;
        const std::uint64_t recordStart = records.RecordStart();
        if (step == Ov2Records::Step::Fault)
            return SourceReadResult::NotRead("byte " + std::to_string(recordStart) + ": " +
                                             records.Damage().Text());
        // True at every 4096th record, which keeps the stop test and the progress call cheap.
        if ((++count & 0xFFF) == 0) {
            if (request.stop.stop_requested()) {
                result.status = SourceReadResult::Status::Stopped;
                return result;
            }
            if (request.progress)
                request.progress(reader.Position());
        }
        if (step == Ov2Records::Step::TooLarge) {
            result.passedOver.Add(request.displayName, recordStart, records.Damage().Text(), {});
            continue;
        }
        CameraRecord camera;
        // Stored in hundred-thousandths of a degree: 1234567 becomes 12.34567.
        camera.longitude = records.Longitude() / 100000.0;
        camera.latitude = records.Latitude() / 100000.0;
        camera.file = file;
        camera.line = recordStart;
        if (!AreSourceCoordinatesValid(camera.longitude, camera.latitude)) {
            result.passedOver.Add(request.displayName, recordStart, "coordinates", records.Text());
            continue;
        }
        // The import's cleaning, without the quotes it adds.
        std::string quoted = CleanPointName(records.Text());
        camera.name = quoted.substr(1, quoted.size() - 2);
        // Needs the name set above, since type and speed are sought in it; false says that the
        // source gave no speed.
        if (request.classification)
            request.classification->Complete(camera, false);
        result.cameras.push_back(std::move(camera));
    }
    return result;
}

} // namespace rq
