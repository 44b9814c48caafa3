// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"

#include "devices/DeviceFile.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace rq {

namespace {

// RunDeviceExport calls Open on the result directly, so each format a request can hold needs its
// own case here.
std::unique_ptr<DeviceWriter> MakeWriter(const DeviceWriterContext& context)
{
    switch (context.request.format) {
    case DeviceFormat::Ov2:
        return MakeOv2Writer(context);
    case DeviceFormat::GarminCsv:
        return MakeGarminCsvWriter(context);
    case DeviceFormat::Gpi:
        return MakeGpiWriter(context);
    case DeviceFormat::Sygic:
        return MakeSygicWriter(context);
    case DeviceFormat::Gpx:
        return MakeGpxWriter(context);
    case DeviceFormat::Kml:
        return MakeKmlWriter(context);
    case DeviceFormat::GeoJson:
        return MakeGeoJsonWriter(context);
    }
    return nullptr;
}

} // namespace

// The fallback ignores the formatted bytes and hands the cameras one by one to Add, stopping at
// the first that fails. A writer whose Format returns a function overrides this to make use of the
// bytes.
bool DeviceWriter::AddFormatted(std::span<const DecidedCamera> cameras, std::string_view,
                                DeviceExportResult& result)
{
    for (const DecidedCamera& camera : cameras) {
        if (!Add(camera, result))
            return false;
    }
    return true;
}

bool FailWriting(DeviceExportResult& result, const std::string& path)
{
    // The first failure is kept, so a later one that merely follows from it does not hide the
    // cause.
    if (!result.failure)
        result.failure = Failure{FailureKind::NotWritten, path};
    return false;
}

bool CreateTargetFile(DeviceFile& file, const std::string& target, DeviceExportResult& result)
{
    // Tested ahead of Create, which refuses such a target too but only with false; the failure
    // would then read NotWritten instead of saying what the target is.
    if (!IsWritableTargetKind(target)) {
        result.failure = NotATargetFile(target);
        return false;
    }
    if (!file.Create(target))
        return FailWriting(result, target);
    return true;
}

bool PrepareTargetFolder(const std::string& folder, DeviceExportResult& result)
{
    if (FolderExists(folder))
        return true;
    struct stat info = {};
    // lstat looks at the path itself, so even a link whose target is gone counts as something in
    // the way and is reported as such, before mkdir is tried.
    if (::lstat(folder.c_str(), &info) == 0) {
        result.failure = Failure{FailureKind::NotOpened, folder, "it is not a folder"};
        return false;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        // Saved at once, because building the Failure allocates strings and may change errno.
        const int error = errno;
        result.failure = Failure{FailureKind::NotCreated, folder, "the folder cannot be made"};
        result.failure->osError = error;
        return false;
    }
    return true;
}

bool CommitAll(const std::vector<DeviceFile*>& files, DeviceExportResult& result)
{
    // All files are completed before the first Commit: if the disk fills up at the third of three
    // files, it shows in this loop, while no target has been replaced yet.
    for (DeviceFile* file : files) {
        if (!file->Complete())
            return FailWriting(result, file->Target());
    }
    for (DeviceFile* file : files) {
        if (!file->Commit())
            return FailWriting(result, file->Target());
        result.files.push_back(file->Target());
    }
    return true;
}

Failure NotATargetFile(const std::string& target)
{
    return Failure{FailureKind::NotOpened, target,
                   FolderExists(target) ? "it is a folder" : "it is not an ordinary file"};
}

std::string DeviceExportFailureText(const DeviceExportResult& result)
{
    if (!result.failure)
        return {};
    const Failure& failure = *result.failure;
    switch (failure.kind) {
    case FailureKind::NotRead:
        return "cannot read the camera file " + failure.subject +
               "; every target was left as it was";
    case FailureKind::NotOpened:
    case FailureKind::NotCreated:
        return "cannot write to " + failure.subject + ": " + failure.detail;
    case FailureKind::Missing:
        return std::string(kGpsBabelMissing);
    case FailureKind::Stopped:
        return "the export was interrupted; every target was left as it was";
    case FailureKind::NotWritten:
        if (failure.what == kGpiFileWhat)
            return "GPSBabel could not write the GPI file" +
                   (failure.detail.empty() ? std::string() : ": " + failure.detail);
        return "writing " + failure.subject + " failed; every target was left as it was";
    // Kinds without a wording of their own here fall back to the failure's general message.
    default:
        return failure.Message();
    }
}

DeviceExportResult RunDeviceExport(const DeviceExportRequest& request, std::stop_token stop,
                                   const DeviceExportProgress& progress, PassReport* report)
{
    DeviceExportResult result;
    DeviceWriterContext context{request, {}};
    // Filled before MakeWriter, which gets the context by reference. The names keep the order of
    // the work list, so an item's index finds its name. The context itself refers to request,
    // which outlives the writer.
    for (const ExportWorkItem& item : request.workList)
        context.fileNames.push_back(BaseName(item.path));
    std::unique_ptr<DeviceWriter> writer = MakeWriter(context);
    if (!writer->Open(result)) {
        writer->Abandon();
        return result;
    }
    DecidedCamerasOptions options;
    options.workers = request.workers;
    // Without workers each camera goes to Add: the plain form of what the workers format.
    if (request.workers != 0)
        options.format = writer->Format();
    // 50 of 200 gives 0.25. A total of 0 counts as finished, which also avoids dividing by zero,
    // and a done beyond the total is held at 1.0.
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        if (progress)
            progress(total == 0
                         ? 1.0
                         : std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    };
    if (request.leaveOut)
        options.leaveOut = *request.leaveOut;
    // False in two cases: no workers were asked for, or the writer's Format returned none. Both
    // take the Add path below, whatever the number of workers.
    const bool formatted = static_cast<bool>(options.format);
    const auto sink = [&](std::span<const DecidedCamera> cameras, std::string_view bytes) {
        if (formatted) {
            if (!writer->AddFormatted(cameras, bytes, result))
                return false;
            // Counted only after the whole batch was accepted; a batch that fails adds nothing to
            // written, while the Add path counts camera by camera.
            result.written += cameras.size();
            return true;
        }
        for (const DecidedCamera& camera : cameras) {
            if (!writer->Add(camera, result))
                return false;
            ++result.written;
        }
        return true;
    };
    const DecidedCamerasResult walk =
        WalkDecidedCameras(request.workList, *request.settings, sink, report, stop, options);
    result.counters = walk.counters;
    // The walk counts left-out cameras per type; the result wants their sum.
    for (const int t : CameraTypes())
        result.leftOut += static_cast<std::uint64_t>(walk.counters.camerasLeftOut[t]);
    // Just these two kinds are taken over from the walk. When the sink returned false, the writer
    // has already put its own failure into result.
    if (walk.Failed(FailureKind::NotRead))
        result.failure = Failure{FailureKind::NotRead, walk.failure->subject};
    else if (walk.Failed(FailureKind::Stopped))
        result.failure = Failure{FailureKind::Stopped, walk.failure->subject};
    // The last moment to stop: after Finish the new files are in place.
    if (result.Succeeded() && stop.stop_requested())
        result.failure = Failure{FailureKind::Stopped, request.target};
    // Finish runs only when nothing has failed so far; if it returns false, control falls through
    // to the clean-up below.
    if (result.Succeeded() && writer->Finish(result, stop))
        return result;
    // Reached when Finish returned false without naming a failure. Setting one here keeps
    // Succeeded() from reporting true for an export that did not finish.
    if (result.Succeeded())
        result.failure = Failure{FailureKind::NotWritten, request.target};
    writer->Abandon();
    // CommitAll lists each file as it commits it, so names may already be here; a failed export
    // reports none.
    result.files.clear();
    return result;
}

} // namespace rq
