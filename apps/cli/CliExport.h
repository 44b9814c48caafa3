// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"
#include "CliDuplicates.h"
#include "PrivateFolder.h"

#include <QJsonObject>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rq::cli {

// What the speed-camera text export and the device export share around their run.

// The lines --drop-duplicates leaves out of the export, decided over the work list; null
// after the failure line (interrupted, or a camera file that cannot be read).
std::shared_ptr<const std::vector<ExportLeftOutLine>>
DuplicatesToLeaveOut(CliContext& context, const DuplicateOptions& options);

// Copies a complete export, written into a folder of our own, to standard output. The folder
// is gone from the disk before a byte is copied: a reader that stops early (`| head`) ends
// this program by SIGPIPE, which must leave nothing behind.
bool CopyToStream(PrivateFolder& folder, const std::string& path, std::ostream& out);

// A failed export: the JSON results with the reason, then the failure line.
int FailExport(CliContext& context, QJsonObject& json, const std::string& reason);

// Print: the results text of a successful export, its counters in context.state, and the
// duplicates left out when they were asked to be left out.
void PrintExport(CliContext& context, bool droppedDuplicates);

// A successful export, its counters and report in context.state: the results file when asked,
// the results printed, the report of lines passed over and the JSON results.
int FinishExport(CliContext& context, QJsonObject& json, bool writeResults, bool droppedDuplicates);

} // namespace rq::cli
