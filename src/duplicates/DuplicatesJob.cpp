// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicatesJob.h"

#include "export/DecidedCameras.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

namespace rq {

namespace {

// The walk reads the files, the search takes the rest.
constexpr int kWalkPercent = 80;

} // namespace

std::string DuplicatesResult::FileNameOf(std::uint32_t camera) const
{
    return BaseName(workList[lines[camera].file].path);
}

const std::string& DuplicatesResult::SpeedTextOf(std::uint32_t camera) const
{
    return workList[lines[camera].file].speedText;
}

DuplicatesResult RunDuplicatesJob(const DuplicatesRequest& request, std::stop_token stop,
                                  const JobProgressCallback& progress)
{
    DuplicatesResult result;
    result.workList = request.workList;
    result.options = request.options;
    const auto report = [&](int percent) {
        if (progress)
            progress(JobProgress{percent, 100, static_cast<std::int64_t>(result.cameras.size())});
    };
    report(0);
    // A file's cameras share its speed, mostly: it is read again only when the text differs.
    std::string lastSpeed;
    bool lastHasSpeed = false;
    const auto sink = [&](std::span<const DecidedCamera> cameras) {
        for (const DecidedCamera& c : cameras) {
            if (c.speed != lastSpeed) {
                lastSpeed = c.speed;
                lastHasSpeed = HasSpeed(c.speed);
            }
            result.cameras.push_back(
                DuplicateCamera::At(c.longitude, c.latitude, c.type, lastHasSpeed,
                                    DirectionOf(c.dirTypeText, c.directionText)));
            result.lines.push_back({static_cast<std::uint32_t>(c.file), c.line});
        }
        return true;
    };
    const auto walkProgress = [&](std::uint64_t done, std::uint64_t total) {
        report(total == 0 ? kWalkPercent
                          : static_cast<int>(static_cast<double>(done) /
                                             static_cast<double>(total) * kWalkPercent));
    };
    static const cSettingsClass kNoSettings;
    const cSettingsClass& settings = request.settings ? *request.settings : kNoSettings;
    const DecidedCamerasResult walked =
        WalkDecidedCameras(request.workList, settings, sink, nullptr, stop, walkProgress);
    if (walked.failure == DecidedCamerasResult::Failure::Stopped || stop.stop_requested()) {
        result.failure = DuplicatesResult::Failure::Stopped;
        return result;
    }
    if (!walked.Succeeded()) {
        result.failure = DuplicatesResult::Failure::CameraFileNotRead;
        result.path = walked.path;
        return result;
    }
    result.cameras.shrink_to_fit();
    result.lines.shrink_to_fit();
    result.findings = FindDuplicates(
        result.cameras, request.options, stop, [&](std::size_t done, std::size_t total) {
            report(kWalkPercent +
                   static_cast<int>(static_cast<double>(done) /
                                    static_cast<double>(std::max<std::size_t>(total, 1)) *
                                    (100 - kWalkPercent)));
        });
    if (result.findings.stopped) {
        result.failure = DuplicatesResult::Failure::Stopped;
        return result;
    }
    result.groups = GroupDuplicates(result.findings);
    return result;
}

std::string DuplicateReason(const DuplicatesResult& result, const DuplicateOf& duplicate)
{
    return "duplicate of " + result.FileNameOf(duplicate.kept) + ":" +
           std::to_string(result.lines[duplicate.kept].line) + " (" +
           std::to_string(std::lround(duplicate.metres)) + " m)";
}

std::vector<ExportLeftOutLine> LeftOutLines(const DuplicatesResult& result)
{
    std::vector<ExportLeftOutLine> lines;
    lines.reserve(result.findings.duplicates.size());
    // The duplicates come in the cameras' order, which is the export's: file, then line.
    for (const DuplicateOf& d : result.findings.duplicates)
        lines.push_back(
            {result.lines[d.camera].file, result.lines[d.camera].line, DuplicateReason(result, d)});
    return lines;
}

} // namespace rq
