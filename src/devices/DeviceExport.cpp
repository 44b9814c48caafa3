// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"

#include "devices/DeviceFile.h"
#include "platform/FileServices.h"

#include <algorithm>

#include <sys/stat.h>

namespace rq {

namespace {

using PassFailure = DeviceExportResult::Failure;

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
    if (result.failure == PassFailure::None) {
        result.failure = PassFailure::TargetNotWritten;
        result.path = path;
    }
    return false;
}

bool CreateTargetFile(DeviceFile& file, const std::string& target, DeviceExportResult& result)
{
    if (!IsWritableTargetKind(target)) {
        result.failure = PassFailure::TargetNotValid;
        result.path = target;
        result.detail = FolderExists(target) ? "it is a folder" : "it is not an ordinary file";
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
    if (::lstat(folder.c_str(), &info) == 0 || ::mkdir(folder.c_str(), 0777) != 0) {
        result.failure = PassFailure::TargetNotValid;
        result.path = folder;
        result.detail = ::lstat(folder.c_str(), &info) == 0 ? "it is not a folder"
                                                            : "the folder cannot be made";
        return false;
    }
    return true;
}

bool CommitAll(const std::vector<DeviceFile*>& files, DeviceExportResult& result)
{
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

std::string DeviceExportFailureText(const DeviceExportResult& result)
{
    switch (result.failure) {
    case PassFailure::None:
        return {};
    case PassFailure::CameraFileNotRead:
        return "cannot read the camera file " + result.path + "; every target was left as it was";
    case PassFailure::TargetNotValid:
        return "cannot write to " + result.path + ": " + result.detail;
    case PassFailure::TargetNotWritten:
        return "writing " + result.path + " failed; every target was left as it was";
    case PassFailure::GpsBabelMissing:
        return std::string(kGpsBabelMissing);
    case PassFailure::GpsBabelFailed:
        return "GPSBabel could not write the GPI file" +
               (result.detail.empty() ? std::string() : ": " + result.detail);
    case PassFailure::Stopped:
        return "the export was interrupted; every target was left as it was";
    }
    return {};
}

DeviceExportResult RunDeviceExport(const DeviceExportRequest& request, std::stop_token stop,
                                   const DeviceExportProgress& progress, PassReport* report)
{
    DeviceExportResult result;
    DeviceWriterContext context{request, {}};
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
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        if (progress)
            progress(total == 0
                         ? 1.0
                         : std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    };
    if (request.leaveOut)
        options.leaveOut = *request.leaveOut;
    const bool formatted = static_cast<bool>(options.format);
    const auto sink = [&](std::span<const DecidedCamera> cameras, std::string_view bytes) {
        if (formatted) {
            if (!writer->AddFormatted(cameras, bytes, result))
                return false;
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
    for (const int t : CameraTypes())
        result.leftOut += static_cast<std::uint64_t>(walk.counters.camerasLeftOut[t]);
    if (walk.Failed(FailureKind::NotRead)) {
        result.failure = PassFailure::CameraFileNotRead;
        result.path = walk.failure->subject;
    } else if (walk.Failed(FailureKind::Stopped)) {
        result.failure = PassFailure::Stopped;
    }
    // The last moment to stop: after Finish the new files are in place.
    if (result.Succeeded() && stop.stop_requested())
        result.failure = PassFailure::Stopped;
    if (result.Succeeded() && writer->Finish(result, stop))
        return result;
    if (result.Succeeded())
        result.failure = PassFailure::TargetNotWritten;
    writer->Abandon();
    result.files.clear();
    return result;
}

} // namespace rq
