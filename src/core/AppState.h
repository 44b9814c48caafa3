// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Catalogue.h"
#include "core/PassReport.h"
#include "settings/CameraType.h"
#include "settings/cSettingsClass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rq {

// The main window's three export options; the numbers are the option buttons' order.
enum class ExportMode : int { ReplaceFile = 1, SaveFileAs = 2, AppendToFile = 3 };

// One camera file of the export work list.
struct ExportWorkItem
{
    std::string path;
    int fileType = 0;
    std::string speedText;
};

// Per-type counts of the last export pass.
struct ExportCounters
{
    PerType<std::int32_t> filesProcessed{};
    PerType<std::int32_t> camerasExported{};
    PerType<std::int32_t> camerasSkipped{};
    // Cameras the export would have written but left out as duplicates of others (only an
    // export asked to leave them out counts any).
    PerType<std::int32_t> camerasLeftOut{};
};

// The state every window and the batch command share. Owned by whoever starts the program
// and passed by reference.
struct AppState
{
    std::string programFolder;
    std::string dataFolder;
    std::string pathSuffix;
    ExportMode exportMode = ExportMode::ReplaceFile;
    // The main window's "Leave out duplicates" box: off at every start, and while off the
    // export is the plain one.
    bool exportLeaveOutDuplicates = false;
    // Replaced as a whole by every ReloadData, immutable in between.
    std::shared_ptr<const cSettingsClass> settings = std::make_shared<cSettingsClass>();
    Catalogue catalogue;
    // Kept from one export to the next, so the results can be shown at any time.
    std::vector<ExportWorkItem> exportWorkList;
    ExportCounters exportCounters;
    // The camera lines the last export skipped, with their reasons.
    PassReport exportReport;
};

} // namespace rq
