// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Job.h"
#include "core/PassReport.h"
#include "formats/CameraRecord.h"
#include "platform/Failure.h"
#include "settings/cSettingsClass.h"
#include "sources/SourceFormat.h"
#include "sources/SourceRead.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace rq {

// One file to add.
struct AddSource
{
    std::string path;
    // As the user named it ("-" for standard input); the report and the file names use it.
    std::string displayName;
    SourceFormat format = SourceFormat::Auto;
};

// Adding cameras to the collection: every source is read whole, then its cameras are
// written into new camera files of the target folder, one per type and speed, in the layout
// of SourceStructure. Nothing already in the folder is changed, moved or deleted.
struct AddRequest
{
    std::string targetFolder;
    std::shared_ptr<const cSettingsClass> settings;
    std::vector<AddSource> sources;
};

// A camera file an add wrote.
struct AddedFile
{
    std::string name; // "Fixed_Camera_cams_050.asc"
    int type = 0;     // the type its name classifies as, 0 for a file left unclassified
    int speed = 0;
    std::uint64_t cameras = 0;
};

struct AddSourceResult
{
    std::string displayName;
    SourceFormat format = SourceFormat::Auto; // as read (auto decided)
    // Why nothing of it was added; none when it was. The subject is displayName, the detail
    // the words said after it: NotRead when it is unreadable, malformed, hostile or cut short
    // (the reader's words), NotPlaced for "no free camera file name", NotWritten for "cannot
    // be written: F".
    std::optional<Failure> failure;
    bool Added() const { return !failure.has_value(); }
    std::uint64_t cameras = 0;
    std::array<std::uint64_t, 6> perType{}; // slot 0: cameras whose type nothing told
    // Names that would have made the export choose another type, written as the type's own.
    std::uint64_t namesReplaced = 0;
    std::vector<AddedFile> files;
};

struct AddResult
{
    std::vector<AddSourceResult> sources;
    PassReport passedOver;
    bool stopped = false;
    std::uint64_t cameras = 0;
    std::size_t failedSources = 0;
};

// The add job: runs on any thread, sees a stop between sources and inside a read (the source
// being read then adds nothing). Progress counts the bytes read of all the sources' bytes,
// and the cameras added so far.
AddResult RunAdd(const AddRequest& request, std::stop_token stop,
                 const JobProgressCallback& progress = {});

// Reads one source by its format's reader (Auto: refused as not recognised).
SourceReadResult ReadCameraSource(SourceFormat format, const SourceReadRequest& request,
                                  const std::shared_ptr<const cSettingsClass>& settings);

// The coordinate as camera files get it: six decimals, "." as decimal point.
std::string FormatSourceCoordinate(double degrees);
void AppendSourceCoordinate(std::string& out, double degrees);

// The part of a source's name that goes into its camera files' names: letters, digits and
// "-" kept, every other run of bytes one "_", at most 40 bytes ("UK Mobile.gpx" gives
// "UK_Mobile"; "-" gives "stdin").
std::string SourceNamePart(std::string_view displayName);

} // namespace rq
