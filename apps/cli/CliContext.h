// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cli.h"
#include "CliOptions.h"

#include "core/AppState.h"
#include "devices/DeviceFormat.h"
#include "export/ExportPass.h"
#include "localisation/cNamesClass.h"
#include "platform/IUserSettingsStore.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rq::cli {

// What every command of the batch command works with: the application state on the chosen
// data tree, the caption object in the chosen language, the per-user settings store, the
// parsed command line and the streams.
struct CliContext
{
    AppState state;
    cNamesClass names;
    IUserSettingsStore& store;
    const CliArguments& arguments;
    CliStreams streams;
    // Where the results for people go: standard output, standard error when standard output
    // carries the speed-camera file or the JSON, or nowhere with --quiet.
    std::ostream& report;
    std::ostream& err;
    // The file of --json ("-" for standard output), when given.
    std::optional<std::string> json;
    bool progress = false;
    // What Fail said last, and whether the JSON has been written: a failed command that wrote
    // none gets one saying why.
    std::string failure;
    bool jsonWritten = false;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// What a shell reports for a program ended by SIGINT.
inline constexpr int kExitInterrupted = 130;

// "radarquill-cli: <reason>" and the hint, on standard error; returns kExitUsage.
int UsageError(std::ostream& err, std::string_view reason);
// "radarquill-cli: <reason>" on standard error; returns kExitFailed.
int PrintFailure(std::ostream& err, std::string_view reason);
// PrintFailure, the reason kept for the JSON results.
int Fail(CliContext& context, std::string_view reason);

// Whether --report, --json and the results file (when one is written) are clear of the export
// target, Settings.ini and the files of asc/ and lang/, and of one another (compared by device
// and inode, links resolved): kExitOk, or kExitUsage after one line naming the clash.
int CheckOutputPaths(CliContext& context, const std::optional<std::string>& exportTarget,
                     const std::optional<std::string>& resultsFile);

// A command returns the exit status; context.arguments.operands are the words after its name.
int RunClassify(CliContext& context);
int RunExport(CliContext& context);
int RunImport(CliContext& context);
int RunEdit(CliContext& context);
int RunAdd(CliContext& context);
int RunDuplicates(CliContext& context);

// A name as one line of output: tab, CR and LF written \t \r \n, the other control bytes
// (and DEL) \xNN, a backslash \\; every other byte as it is.
void WriteEscapedName(std::ostream& out, std::string_view name);

// An export in a device format: the parsed options, after the work list was built.
struct DeviceExportCommand
{
    DeviceFormat format = DeviceFormat::Gpx;
    std::string target; // "-": standard output
    bool append = false;
    std::optional<bool> resultsFile;
    // With --drop-duplicates: the cameras left out (by work-list file and line).
    std::shared_ptr<const std::vector<ExportLeftOutLine>> leaveOut;
};
int RunDeviceExportCommand(CliContext& context, const DeviceExportCommand& command);

// Lists the camera folder and classifies it with every Auto on, as Classify Files does.
void ListAndClassify(CliContext& context);
// True when the camera folder can be listed; otherwise writes the failure line.
bool CameraFolderReadable(CliContext& context);

} // namespace rq::cli
