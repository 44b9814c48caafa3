// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PassReport.h"
#include "export/CameraLineRules.h"
#include "settings/cSettingsClass.h"

#include <string>
#include <string_view>

namespace rq {

// The reason of a camera line at coordinates 0,0: the export neither writes nor counts it, but
// the report names it, so the user learns of it.
inline constexpr std::string_view kZeroCoordinatesReason = "coordinates 0,0";

// Why the export skips a camera line, kZeroCoordinatesReason for one at 0,0 (passed over
// without being counted), or an empty view when the line is exported or passed over as no
// camera at all (empty, comment, a single field). The rules are the pass's,
// written out plainly: the pass only counts, and a file with skipped lines is read again
// through this to say which lines and why, off the pass's fast path.
std::string_view ExportSkipReason(std::string_view line, const cSettingsClass& settings,
                                  std::string& scratch);

// Adds every skipped line of a camera file's bytes to the report, lines counted from 1.
void ReportSkippedExportLines(std::string_view path, std::string_view bytes,
                              const cSettingsClass& settings, PassReport& report);

// The same for a camera file read from its path; false when it cannot be read.
bool ReportSkippedExportLines(const std::string& path, const cSettingsClass& settings,
                              PassReport& report);

} // namespace rq
