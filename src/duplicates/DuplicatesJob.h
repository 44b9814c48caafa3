// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/Job.h"
#include "duplicates/DuplicateSearch.h"
#include "export/DecidedCameras.h"
#include "export/ExportPass.h"
#include "platform/Failure.h"
#include "settings/cSettingsClass.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// What the duplicates job looks through: the files of an export work list, read by the
// export's decision under these settings, and the rule's radius and angle.
struct DuplicatesRequest
{
    std::vector<ExportWorkItem> workList;
    std::shared_ptr<const cSettingsClass> settings;
    DuplicateOptions options;
};

// Where a camera stands: its file by its place in the work list, and its line (1 for the first).
struct CameraLineRef
{
    std::uint32_t file = 0;
    std::uint64_t line = 0;
};

struct DuplicatesResult
{
    // NotRead, said of the camera file that could not be read; Stopped when the stop token
    // asked for it. None when the search went through.
    std::optional<Failure> failure;
    std::vector<ExportWorkItem> workList;
    DuplicateOptions options;
    // Every camera the export would write, in its order, and where each stands.
    std::vector<DuplicateCamera> cameras;
    std::vector<CameraLineRef> lines;
    DuplicateFindings findings;
    std::vector<DuplicateGroup> groups;

    bool Succeeded() const { return !failure.has_value(); }
    // Whether it failed with this kind.
    bool Failed(FailureKind kind) const { return failure && failure->kind == kind; }
    // The file name of a camera's file (without its folder).
    std::string FileNameOf(std::uint32_t camera) const;
    const std::string& SpeedTextOf(std::uint32_t camera) const;
};

// Reads every camera of the request's files as the export decides them and finds the
// duplicates among them. Runs on any thread; progress is called on that thread, in percent
// (done of 100) with the cameras read so far as found.
DuplicatesResult RunDuplicatesJob(const DuplicatesRequest& request, std::stop_token stop = {},
                                  const JobProgressCallback& progress = {});

// "duplicate of Fixed_Camera_050.asc:12 (8 m)": the reason the export gives a camera it
// leaves out.
std::string DuplicateReason(const DuplicatesResult& result, const DuplicateOf& duplicate);
// The same from the kept camera's file name, line and the distance.
std::string DuplicateReasonText(std::string_view keptFileName, std::uint64_t keptLine,
                                float metres);

// The lines the export leaves out for the result, ordered by file and line.
std::vector<ExportLeftOutLine> LeftOutLines(const DuplicatesResult& result);

} // namespace rq
