// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicatesJob.h"

#include "export/DecidedCameras.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

namespace rq {

namespace {

// The walk reads the files, the search takes the rest.
constexpr int kWalkPercent = 80;

// The cameras of one file as the search keeps them, and their lines.
struct FileCameras
{
    std::vector<DuplicateCamera> cameras;
    std::vector<std::uint64_t> lines;
};

struct WalkedFiles
{
    std::optional<Failure> failure;
    std::vector<FileCameras> files;
};

// Reads the files of the work list on up to four threads, a file at a time each, every file's
// cameras apart, so that together they are the walk of the whole list in its order. A failure
// is that of the first file in the list's order that failed, as a walk in turn would give.
// progress(share of the bytes read, cameras so far) is called on the caller's thread only.
WalkedFiles WalkFiles(const std::vector<ExportWorkItem>& workList, const cSettingsClass& settings,
                      const std::stop_token& stop,
                      const std::function<void(double, std::int64_t)>& progress)
{
    WalkedFiles walked;
    walked.files.resize(workList.size());
    std::vector<std::uint64_t> sizes(workList.size(), 0);
    std::uint64_t totalBytes = 0;
    for (std::size_t i = 0; i < workList.size(); ++i) {
        std::error_code error;
        sizes[i] = std::filesystem::file_size(workList[i].path, error);
        if (error)
            sizes[i] = 0;
        totalBytes += sizes[i];
    }
    std::vector<std::optional<Failure>> failures(workList.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> doneBytes{0};
    std::atomic<std::int64_t> found{0};
    std::stop_source failed;
    const auto work = [&](bool reports) {
        std::uint64_t reported = 0;
        for (std::size_t i = next++; i < workList.size(); i = next++) {
            if (stop.stop_requested() || failed.stop_requested())
                return;
            FileCameras& f = walked.files[i];
            // A camera line takes some 30 bytes: room for them all at once, not grown step by
            // step (each step of a large vector is fresh memory to fault in).
            f.cameras.reserve(static_cast<std::size_t>(sizes[i] / 24));
            f.lines.reserve(static_cast<std::size_t>(sizes[i] / 24));
            // Every camera of a file has the speed of its name: it is read once.
            const bool hasSpeed = HasSpeed(workList[i].speedText);
            const auto sink = [&](std::span<const DecidedCamera> cameras) {
                for (const DecidedCamera& c : cameras) {
                    f.cameras.push_back(
                        DuplicateCamera::At(c.longitude, c.latitude, c.type, hasSpeed,
                                            DirectionOf(c.dirTypeText, c.directionText)));
                    f.lines.push_back(c.line);
                }
                found += static_cast<std::int64_t>(cameras.size());
                return true;
            };
            std::uint64_t fileDone = 0;
            const auto fileProgress = [&](std::uint64_t done, std::uint64_t) {
                doneBytes += done - fileDone;
                fileDone = done;
                if (reports && progress && totalBytes > 0 && doneBytes - reported > (1u << 20)) {
                    reported = doneBytes;
                    progress(static_cast<double>(reported) / static_cast<double>(totalBytes),
                             found);
                }
            };
            const std::vector<ExportWorkItem> one{workList[i]};
            const DecidedCamerasResult r =
                WalkDecidedCameras(one, settings, sink, nullptr, stop, fileProgress);
            if (!r.Succeeded()) {
                failures[i] = r.failure;
                if (!r.Failed(FailureKind::Stopped))
                    failed.request_stop();
                return;
            }
        }
    };
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>({workList.size(), std::size_t{4}, std::size_t{processors}}));
    {
        std::vector<std::jthread> others;
        for (unsigned t = 1; t < threads; ++t)
            others.emplace_back([&work] { work(false); });
        work(true);
    }
    for (std::size_t i = 0; i < workList.size(); ++i) {
        if (failures[i]) {
            walked.failure = failures[i];
            return walked;
        }
    }
    if (stop.stop_requested())
        walked.failure = Failure{FailureKind::Stopped, {}};
    return walked;
}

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
    static const cSettingsClass kNoSettings;
    const cSettingsClass& settings = request.settings ? *request.settings : kNoSettings;
    WalkedFiles walked =
        WalkFiles(request.workList, settings, stop, [&](double share, std::int64_t found) {
            if (progress)
                progress(JobProgress{static_cast<int>(share * kWalkPercent), 100, found});
        });
    if ((walked.failure && walked.failure->kind == FailureKind::Stopped) || stop.stop_requested()) {
        result.failure = Failure{FailureKind::Stopped, {}};
        return result;
    }
    if (walked.failure) {
        result.failure = Failure{FailureKind::NotRead,
                                 walked.failure->subject,
                                 walked.failure->detail,
                                 {},
                                 walked.failure->osError};
        return result;
    }
    // In the export's order: file by file.
    std::size_t count = 0;
    for (const FileCameras& f : walked.files)
        count += f.cameras.size();
    result.cameras.reserve(count);
    result.lines.reserve(count);
    for (std::size_t file = 0; file < walked.files.size(); ++file) {
        FileCameras& f = walked.files[file];
        result.cameras.insert(result.cameras.end(), f.cameras.begin(), f.cameras.end());
        for (const std::uint64_t line : f.lines)
            result.lines.push_back({static_cast<std::uint32_t>(file), line});
        f = FileCameras{};
    }
    report(kWalkPercent);
    result.findings = FindDuplicates(
        result.cameras, request.options, stop, [&](std::size_t done, std::size_t total) {
            report(kWalkPercent +
                   static_cast<int>(static_cast<double>(done) /
                                    static_cast<double>(std::max<std::size_t>(total, 1)) *
                                    (100 - kWalkPercent)));
        });
    if (result.findings.stopped) {
        result.failure = Failure{FailureKind::Stopped, {}};
        return result;
    }
    result.groups = GroupDuplicates(result.findings);
    return result;
}

std::string DuplicateReasonText(std::string_view keptFileName, std::uint64_t keptLine, float metres)
{
    return "duplicate of " + std::string(keptFileName) + ":" + std::to_string(keptLine) + " (" +
           std::to_string(std::lround(metres)) + " m)";
}

std::string DuplicateReason(const DuplicatesResult& result, const DuplicateOf& duplicate)
{
    return DuplicateReasonText(result.FileNameOf(duplicate.kept), result.lines[duplicate.kept].line,
                               duplicate.metres);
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
