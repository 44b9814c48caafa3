// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliJson.h"
#include "CliReport.h"
#include "InterruptGuard.h"
#include "PrivateFolder.h"
#include "TerminalProgress.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "devices/DeviceExport.h"
#include "export/ExportResults.h"
#include "platform/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

namespace rq::cli {

namespace {

bool CopyToStream(PrivateFolder& folder, const std::string& path, std::ostream& out)
{
    std::ifstream in(path, std::ios::binary);
    folder.Remove();
    if (!in)
        return false;
    out << in.rdbuf();
    out.flush();
    return !in.bad() && static_cast<bool>(out);
}

} // namespace

int RunDeviceExportCommand(CliContext& context, const DeviceExportCommand& command)
{
    AppState& state = context.state;
    const DeviceFormatInfo& info = InfoOf(command.format);
    if (command.format == DeviceFormat::Gpi && FindProgram("gpsbabel").empty())
        return Fail(context, kGpsBabelMissing);

    DeviceExportRequest request;
    request.format = command.format;
    request.target = command.target;
    request.mode =
        command.append ? DeviceExportRequest::Mode::Append : DeviceExportRequest::Mode::Replace;
    request.workList = state.exportWorkList;
    request.settings = state.settings;
    request.captions = TypeCaptionsOf(context.names);
    if (command.leaveOut) {
        std::set<std::pair<std::size_t, std::uint64_t>> leaveOut;
        for (const ExportLeftOutLine& line : *command.leaveOut)
            leaveOut.emplace(line.file, line.line);
        request.keep = [leaveOut = std::move(leaveOut)](const DecidedCamera& camera) {
            return !leaveOut.contains({camera.file, camera.line});
        };
    }

    // A complete file, or none, is written into a folder of our own and then copied out.
    const bool toStdout = command.target == "-";
    std::optional<PrivateFolder> folder;
    if (toStdout) {
        folder.emplace();
        if (folder->Path().empty())
            return Fail(context, "cannot make a temporary folder for standard output");
        request.target = folder->Path() + "/cameras" + std::string(info.extension);
    }

    TerminalProgress progress(context.err, context.progress);
    // A stop signal ends the export as a failure; main then ends with the signal's status.
    InterruptGuard interrupt;
    std::stop_source stop;
    std::atomic<bool> done = false;
    std::thread watcher([&] {
        while (!done.load()) {
            if (interrupt.Requested()) {
                stop.request_stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto showProgress = [&](double fraction) {
        progress.Show("export: " + std::to_string(static_cast<int>(fraction * 100.0)) + "%");
    };
    state.exportReport.Clear();
    DeviceExportResult result =
        RunDeviceExport(request, stop.get_token(), showProgress, &state.exportReport);
    done = true;
    watcher.join();
    progress.Clear();
    state.exportCounters = result.counters;
    std::string reason = DeviceExportFailureText(result);
    if (result.Succeeded() && toStdout &&
        !CopyToStream(*folder, request.target, context.streams.out))
        reason = "cannot write the " + std::string(info.name) + " file to standard output";

    QJsonObject json{{"command", "export"},
                     {"format", JsonText(info.name)},
                     {"mode", command.append ? "append" : "save-as"},
                     {"target", JsonText(command.target)}};
    AddExportCounters(json, state.exportCounters);
    AddPassReport(json, state.exportReport);
    json["written"] = static_cast<qint64>(result.written);
    json["leftOut"] = static_cast<qint64>(result.leftOut);
    if (!reason.empty()) {
        json["verdict"] = "failed";
        json["error"] = JsonText(reason);
        WriteJsonResults(context, json);
        return Fail(context, reason);
    }
    QJsonArray files;
    for (const std::string& file : result.files)
        files.append(toStdout ? QStringLiteral("-") : JsonText(file));
    json["files"] = files;

    const bool writeResults = command.resultsFile ? *command.resultsFile
                                                  : GetUserFlag(context.store, kSettingSaveResults);
    const bool resultsWritten = writeResults && WriteExportResultsFile(state, context.names);
    if (writeResults && !resultsWritten)
        context.err << "radarquill-cli: warning: cannot write " << ExportResultsFile(state) << "\n";
    json["resultsFile"] = resultsWritten ? QJsonValue(JsonText(ExportResultsFile(state)))
                                         : QJsonValue(QJsonValue::Null);
    json["verdict"] = "done";
    context.report << ExportResultsText(state.exportCounters, state.exportMode, context.names);
    if (command.leaveOut)
        context.report << "Left out as duplicates: " << result.leftOut << " camera(s)\n";
    const bool reportWritten = WritePassReport(context, state.exportReport);
    return WriteJsonResults(context, json) && reportWritten ? kExitOk : kExitFailed;
}

} // namespace rq::cli
