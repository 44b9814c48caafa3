// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliExport.h"
#include "CliJson.h"
#include "CliReport.h"
#include "InterruptGuard.h"
#include "PrivateFolder.h"
#include "TerminalProgress.h"

#include "core/UserSettings.h"
#include "devices/DeviceExport.h"
#include "platform/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

namespace rq::cli {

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
    request.leaveOut = command.leaveOut;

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
    AddExportCounters(json, state.exportCounters, command.leaveOut != nullptr);
    AddPassReport(json, state.exportReport);
    json["written"] = static_cast<qint64>(result.written);
    json["leftOut"] = static_cast<qint64>(result.leftOut);
    if (!reason.empty())
        return FailExport(context, json, reason);
    QJsonArray files;
    for (const std::string& file : result.files)
        files.append(toStdout ? QStringLiteral("-") : JsonText(file));
    json["files"] = files;
    const bool writeResults = command.resultsFile ? *command.resultsFile
                                                  : GetUserFlag(context.store, kSettingSaveResults);
    return FinishExport(context, json, writeResults, command.leaveOut != nullptr);
}

} // namespace rq::cli
