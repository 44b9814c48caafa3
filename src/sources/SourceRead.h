// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PassReport.h"
#include "formats/CameraRecord.h"
#include "platform/Failure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

class SourceClassification;

// Where a reader may hand its cameras on in batches as it reads (a large GPX file's chunks)
// instead of gathering them all in its result: what becomes of them is then made on the
// threads that parse, and done with them while the rest of the file is still read.
class CameraBatches
{
public:
    // What Prepare made of a batch, for Take.
    struct Batch
    {
        virtual ~Batch() = default;
    };

    virtual ~CameraBatches() = default;
    // On any thread, for several batches at once. The cameras' lines count from the batch's
    // first line.
    virtual std::unique_ptr<Batch> Prepare(std::span<const CameraRecord> cameras) const = 0;
    // On the reading thread, the batches in the file's order.
    virtual void Take(std::unique_ptr<Batch> batch) = 0;
    // Every batch taken so far is void: the reader reads the file again from its start.
    virtual void Restart() = 0;
};

// What every reader of another source is handed: the file, the rules for what it leaves open,
// a stop request and a progress callback (bytes of the file read so far).
struct SourceReadRequest
{
    std::string path;
    // How the file is named in the report and in every camera's `file` (the path as the user
    // gave it, "-" for standard input).
    std::string displayName;
    const SourceClassification* classification = nullptr;
    std::stop_token stop;
    std::function<void(std::uint64_t bytesRead)> progress;
    // Where a reader that can may hand its cameras (nullptr: all in the result). Those handed
    // on are not in the result's cameras.
    CameraBatches* batches = nullptr;
};

// What a reader gives back: the cameras found, in file order, and every element passed over
// with its reason; or, when the file itself is unusable (not found, malformed, hostile, cut
// short), status Failed, the failure (NotRead, its detail the reason: "line 3: ...") and no
// cameras.
struct SourceReadResult
{
    enum class Status { Read, Failed, Stopped };
    Status status = Status::Read;
    // Set when status is Failed; said of the request's path once ReadCameraSource hands it
    // back (a reader called itself leaves the subject empty).
    std::optional<rq::Failure> failure;
    std::vector<CameraRecord> cameras;
    PassReport passedOver;
    // A part of a file read on a thread of its own: its cameras as the request's batches
    // prepared them, in place of cameras.
    std::unique_ptr<CameraBatches::Batch> batch;

    // A file the reader cannot use, and why.
    static SourceReadResult NotRead(std::string why)
    {
        SourceReadResult r;
        r.status = Status::Failed;
        r.failure = rq::Failure{FailureKind::NotRead, {}, std::move(why)};
        return r;
    }
    // Why the file could not be used; empty when it could.
    std::string Reason() const { return failure ? failure->detail : std::string(); }
};

// Whether a camera's coordinates are usable: finite, longitude within ±180, latitude within
// ±90 and not 0 (the export takes a latitude of 0 for a missing one).
bool AreSourceCoordinatesValid(double longitude, double latitude);

// A decimal number as sources write it ("7.5", "-0.25", "1e2"; blanks, tabs and line ends
// around it allowed), read without the locale; nothing for anything else.
std::optional<double> ParseSourceNumber(std::string_view text);
// ParseSourceNumber rounded to a whole number, when within [lowest, highest].
std::optional<int> ParseSourceWholeNumber(std::string_view text, int lowest, int highest);

} // namespace rq
