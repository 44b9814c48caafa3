// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/PassReport.h"
#include "devices/DeviceFormat.h"
#include "devices/DeviceText.h"
#include "export/DecidedCameras.h"
#include "platform/Failure.h"
#include "settings/cSettingsClass.h"

#include <array>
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

// What a device export writes where. A plain value: the window hands a copy to the thread
// that runs the export.
struct DeviceExportRequest
{
    DeviceFormat format = DeviceFormat::Gpx;
    // A folder for the per-type formats (made when missing, its parent must exist), a file
    // otherwise; for Sygic the file offlinespeedcams.dat or the folder to hold it.
    std::string target;
    // Replace: a new file in place of the old one (Sygic: only the rows an earlier export of
    // this program added are replaced). Append (GPX and Sygic): the cameras are added to what
    // the file holds.
    enum class Mode { Replace, Append };
    Mode mode = Mode::Replace;
    std::vector<ExportWorkItem> workList;
    std::shared_ptr<const cSettingsClass> settings = std::make_shared<cSettingsClass>();
    // The type captions as UTF-8 (TypeCaptionsOf the chosen language).
    TypeCaptions captions = EnglishTypeCaptions();
    // Cameras to leave out of every format (the duplicates), ordered by file and line: each
    // is counted and noted in the report as the speed-camera text export does it
    // (ExportPassOptions::leaveOut). None leaves every camera in.
    std::shared_ptr<const std::vector<ExportLeftOutLine>> leaveOut;
    // The GPSBabel program for GPI.
    std::string gpsBabel = "gpsbabel";
    // Threads that read the camera files (DecidedCamerasOptions::workers): below 0 as the
    // speed-camera text export chooses; 0 none, and every camera then written by the writer's
    // Add on the caller's thread (never through its Format).
    int workers = -1;
};

// What GPSBabel's failure to write the GPI file is said of (Failure::what), which tells it
// from a write of this program's own that failed.
inline constexpr std::string_view kGpiFileWhat = "the GPI file";

struct DeviceExportResult
{
    // Said of the file concerned: NotRead (a camera file), NotOpened (the target is not what
    // the format writes to, detail says what it is instead), NotCreated (the target folder
    // cannot be made), NotWritten (the file that could not be written; with what
    // kGpiFileWhat, the GPI file GPSBabel did not write and detail what it said), Missing
    // (GPSBabel, the program asked for), Stopped (the stop token said stop; every target was
    // left as it was). None when the export succeeded.
    std::optional<Failure> failure;
    // As the export pass counts them, the cameras left out too.
    ExportCounters counters;
    // Cameras written, and those left out.
    std::uint64_t written = 0;
    std::uint64_t leftOut = 0;
    // The files put in place, in the order written.
    std::vector<std::string> files;

    bool Succeeded() const { return !failure.has_value(); }
    // Whether it failed with this kind.
    bool Failed(FailureKind kind) const { return failure && failure->kind == kind; }
};

// One line that says why the export failed, in English, for the batch command and the
// windows' details.
std::string DeviceExportFailureText(const DeviceExportResult& result);

// Fraction of the camera files read, 0 to 1.
using DeviceExportProgress = std::function<void(double fraction)>;

// The device export as a job: the cameras the export decides, in its order, into the
// request's format. A failure (or a stop) leaves every target file as it was. The lines
// passed over go into report when given.
DeviceExportResult RunDeviceExport(const DeviceExportRequest& request, std::stop_token stop = {},
                                   const DeviceExportProgress& progress = {},
                                   PassReport* report = nullptr);

// What each format's writer does with the cameras (one file per format, DeviceExport.cpp
// picks one).
class DeviceWriter
{
public:
    virtual ~DeviceWriter() = default;
    // Checks and prepares the target; false with result's failure set.
    virtual bool Open(DeviceExportResult& result) = 0;
    // A camera that passed the filter; false when writing failed (result set).
    virtual bool Add(const DecidedCamera& camera, DeviceExportResult& result) = 0;
    // Where the format allows, what builds the bytes Add would write for each camera of a
    // batch, run on the walk's threads (called after Open); then AddFormatted takes the
    // batches in place of Add. None for a format whose bytes depend on the cameras around.
    virtual DecidedCameraFormat Format() const { return {}; }
    // A batch's cameras and their bytes as Format built them; false as for Add.
    virtual bool AddFormatted(std::span<const DecidedCamera> cameras, std::string_view bytes,
                              DeviceExportResult& result);
    // Completes every file and puts them in place; false with result set, targets unchanged.
    virtual bool Finish(DeviceExportResult& result, std::stop_token stop) = 0;
    // Leaves every target as it was.
    virtual void Abandon() = 0;
};

// What every writer knows of the export.
struct DeviceWriterContext
{
    const DeviceExportRequest& request;
    // The base name of each work-list file, by index.
    std::vector<std::string> fileNames;
};

std::unique_ptr<DeviceWriter> MakeOv2Writer(const DeviceWriterContext& context);
std::unique_ptr<DeviceWriter> MakeGarminCsvWriter(const DeviceWriterContext& context);
std::unique_ptr<DeviceWriter> MakeGpiWriter(const DeviceWriterContext& context);
std::unique_ptr<DeviceWriter> MakeSygicWriter(const DeviceWriterContext& context);
std::unique_ptr<DeviceWriter> MakeGpxWriter(const DeviceWriterContext& context);
std::unique_ptr<DeviceWriter> MakeKmlWriter(const DeviceWriterContext& context);
std::unique_ptr<DeviceWriter> MakeGeoJsonWriter(const DeviceWriterContext& context);

// Fails result with NotWritten for path (unless it failed already); false, for a writer to return.
bool FailWriting(DeviceExportResult& result, const std::string& path);

// The target of a one-file format that is a folder, a device or a pipe: NotOpened, and what
// it is instead.
Failure NotATargetFile(const std::string& target);

class DeviceFile;
// Starts the file of a one-file format: NotOpened for a folder, a device or a pipe,
// NotWritten when its temporary file cannot be made.
bool CreateTargetFile(DeviceFile& file, const std::string& target, DeviceExportResult& result);
// The folder of a per-type format, made when it is missing (not its parents): false with
// result set when it is something else or cannot be made.
bool PrepareTargetFolder(const std::string& folder, DeviceExportResult& result);
// Commits every file, or none when one cannot be completed (false, result set).
bool CommitAll(const std::vector<DeviceFile*>& files, DeviceExportResult& result);

} // namespace rq

namespace rq {

// The files of a per-type format: <caption><extension> for each type met, made when its first
// camera comes, and at the end a <caption>.bmp icon beside each; all committed together.
class TypeFolderFiles
{
public:
    TypeFolderFiles(const DeviceWriterContext& context, std::string_view extension, int iconSize);
    ~TypeFolderFiles();
    // The base name of each type's files: its caption as a file name, a second type of the
    // same name (ignoring case) with its number after it.
    static PerType<std::string> BaseNames(const TypeCaptions& captions);
    // The names of the files an export of these captions into folder could replace, in type
    // order, each type's file before its icon: those that are there (nothing for a folder that
    // is not). For a window to ask before replacing them.
    static std::vector<std::string>
    FilesThere(const std::string& folder, std::string_view extension, const TypeCaptions& captions);
    TypeFolderFiles(const TypeFolderFiles&) = delete;
    TypeFolderFiles& operator=(const TypeFolderFiles&) = delete;

    bool Open(DeviceExportResult& result);
    // The file of a type; nullptr with result set when it cannot be made.
    DeviceFile* FileOf(int type, DeviceExportResult& result);
    bool Has(int type) const;
    bool Finish(DeviceExportResult& result);
    void Abandon();

private:
    std::string PathOf(int type, std::string_view extension) const;

    const DeviceWriterContext& m_context;
    std::string m_extension;
    int m_iconSize;
    PerType<std::string> m_baseNames;
    PerType<std::unique_ptr<DeviceFile>> m_files;
    PerType<std::unique_ptr<DeviceFile>> m_icons;
};

} // namespace rq
