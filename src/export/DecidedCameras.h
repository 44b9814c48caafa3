// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/PassReport.h"
#include "export/ExportPass.h"
#include "platform/Failure.h"
#include "settings/cSettingsClass.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// One camera as the export decides it (src/export/CameraRecordRules.h): the camera the
// speed-camera text export would write, with what every other writer needs of it. The views
// point into the walk's read buffer and stay valid only during the callback that gets them.
struct DecidedCamera
{
    std::size_t file = 0;   // index of its file in the work list
    std::uint64_t line = 0; // line number in that file, 1 for the first line
    double longitude = 0.0;
    double latitude = 0.0;
    int type = 0;               // 1 to 5
    std::string_view speed;     // the SPEED field as the export writes it (from the file name)
    int speedValue = 0;         // the same as a whole number, 0 for none
    int dirType = 0;            // 0 all directions, 1 one direction, 2 both
    double direction = 0.0;     // of travel, degrees clockwise from north, as the line held it
    std::string_view nameField; // the name as the line held it, quotes and all
    std::string_view x, y;      // the coordinates as the line held them
    std::string_view dirTypeText, directionText; // DirType and Direction as the export writes them

    // The name without the double quotes around it.
    std::string_view Name() const;
};

// A coordinate as AreCoordinatesValid accepts it (sign, digits, ".", exponent), read as
// std::from_chars reads it (a leading "+" allowed); false for anything else or infinity.
bool ReadCoordinateText(std::string_view text, double& value);

// The name field without a double quote at its start and one at its end.
std::string_view UnquotedCameraName(std::string_view field);

// What a walk counted, and why it ended early when it did.
struct DecidedCamerasResult
{
    // Said of the file being walked: NotRead (it could not be read, or has no type 1 to 5),
    // Stopped (the stop token asked for it), NotWritten (the callback said stop: its writer
    // failed, say). None when the walk went to the end.
    std::optional<Failure> failure;
    // As the export pass counts them: files read, cameras decided and lines skipped per type.
    ExportCounters counters;

    bool Succeeded() const { return !failure.has_value(); }
    // Whether it failed with this kind.
    bool Failed(FailureKind kind) const { return failure && failure->kind == kind; }
};

// A batch of cameras in walk order; false stops the walk (SinkFailed).
using DecidedCameraSink = std::function<bool(std::span<const DecidedCamera> cameras)>;
// Bytes of the camera files read so far, of all of them (sizes taken at the start).
using DecidedCamerasProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Formats a batch of cameras into bytes, appended to out. The walk calls it on its worker
// threads, several at once, so it may touch nothing that another call changes.
using DecidedCameraFormat =
    std::function<void(std::span<const DecidedCamera> cameras, std::string& out)>;
// A batch of cameras in walk order with what the format made of them (nothing without a
// format); false stops the walk (SinkFailed).
using FormattedCameraSink =
    std::function<bool(std::span<const DecidedCamera> cameras, std::string_view formatted)>;

struct DecidedCamerasOptions
{
    // Threads that read and decide the camera files, a file on one of them at a time, while the
    // sink still gets every camera on the caller's thread in the export's order. Below 0: as
    // many as the speed-camera text export takes (ExportWorkerCount); 0: every file read on the
    // caller's thread.
    int workers = -1;
    // Run where each batch was decided, so that formatting too is shared out (none: the sink
    // gets an empty text).
    DecidedCameraFormat format;
    DecidedCamerasProgress progress;
    // As leaveOut of WalkDecidedCameras.
    std::span<const ExportLeftOutLine> leaveOut;
};

// Every camera the export would write from workList, in the export's order (work-list order,
// then line order), each file's cameras handed to sink in batches of at most one read block,
// so that memory stays flat whatever the collection's size. The lines the export passes over
// go into report (when given) as the export pass notes them; stop is asked between blocks.
// A failure ends the walk at once; what was handed to sink before stays handed.
// The cameras of leaveOut (ordered by file and line, as ExportPassOptions::leaveOut) are not
// handed on but counted and noted as the export pass does: in camerasLeftOut, and in the
// report with their own reason under kLeftOutReasonKind.
DecidedCamerasResult WalkDecidedCameras(const std::vector<ExportWorkItem>& workList,
                                        const cSettingsClass& settings,
                                        const DecidedCameraSink& sink, PassReport* report,
                                        std::stop_token stop = {},
                                        const DecidedCamerasProgress& progress = {},
                                        std::span<const ExportLeftOutLine> leaveOut = {});

// WalkDecidedCameras on worker threads, as options say, each batch of cameras with its
// formatted bytes: the same cameras in the same order, the same counters and report, and the
// same failure at the same file as the walk on one thread. The sink's batches are smaller
// (a part of a read block each) when workers decide the files.
DecidedCamerasResult WalkDecidedCameras(const std::vector<ExportWorkItem>& workList,
                                        const cSettingsClass& settings,
                                        const FormattedCameraSink& sink, PassReport* report,
                                        std::stop_token stop, const DecidedCamerasOptions& options);

} // namespace rq
