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
#include <string>
#include <thread>
#include <utility>

namespace rq::cli {

namespace {

// What the run found, and why it failed in a line (empty when it did not).
struct DeviceExportOutcome
{
    DeviceExportResult result;
    std::string reason;
};

// Parse: what the device export is asked to do, on the work list built. Nullopt after the
// failure line.
std::optional<DeviceExportRequest> DeviceRequest(CliContext& context,
                                                 const DeviceExportCommand& command)
{
    if (command.format == DeviceFormat::Gpi && FindProgram("gpsbabel").empty()) {
        Fail(context, kGpsBabelMissing);
        return std::nullopt;
    }
    DeviceExportRequest request;
    request.format = command.format;
    request.target = command.target;
    request.mode =
        command.append ? DeviceExportRequest::Mode::Append : DeviceExportRequest::Mode::Replace;
    request.workList = context.state.exportWorkList;
    request.settings = context.state.settings;
    request.captions = TypeCaptionsOf(context.names);
    request.leaveOut = command.leaveOut;
    return request;
}

// Run: the export, and for standard output the file copied out; its counters and report also
// in context.state. Nullopt after the line that says why nothing was run.
std::optional<DeviceExportOutcome> RunDeviceRequest(CliContext& context,
                                                    DeviceExportRequest request)
{
    AppState& state = context.state;
    const DeviceFormatInfo& info = InfoOf(request.format);
    // A complete file, or none, is written into a folder of our own and then copied out.
    const bool toStdout = request.target == "-";
    std::optional<PrivateFolder> folder;
    if (toStdout) {
        folder.emplace();
        if (folder->Path().empty()) {
            Fail(context, "cannot make a temporary folder for standard output");
            return std::nullopt;
        }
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
    DeviceExportOutcome outcome;
    outcome.result = RunDeviceExport(request, stop.get_token(), showProgress, &state.exportReport);
    done = true;
    watcher.join();
    progress.Clear();
    state.exportCounters = outcome.result.counters;
    outcome.reason = DeviceExportFailureText(outcome.result);
    if (outcome.result.Succeeded() && toStdout &&
        !CopyToStream(*folder, request.target, context.streams.out))
        outcome.reason = "cannot write the " + std::string(info.name) + " file to standard output";
    return outcome;
}

// JSON: the counters, the lines passed over and the cameras written, before the verdict; the
// files put in place once it succeeded.
QJsonObject DeviceExportJson(const DeviceExportCommand& command, const AppState& state,
                             const DeviceExportOutcome& outcome)
{
    QJsonObject json{{"command", "export"},
                     {"format", JsonText(InfoOf(command.format).name)},
                     {"mode", command.append ? "append" : "save-as"},
                     {"target", JsonText(command.target)}};
    AddExportCounters(json, state.exportCounters, command.leaveOut != nullptr);
    AddPassReport(json, state.exportReport);
    json["written"] = static_cast<qint64>(outcome.result.written);
    json["leftOut"] = static_cast<qint64>(outcome.result.leftOut);
    if (outcome.reason.empty()) {
        QJsonArray files;
        for (const std::string& file : outcome.result.files)
            files.append(command.target == "-" ? QStringLiteral("-") : JsonText(file));
        json["files"] = files;
    }
    return json;
}

} // namespace

int RunDeviceExportCommand(CliContext& context, const DeviceExportCommand& command)
{
    std::optional<DeviceExportRequest> request = DeviceRequest(context, command);
    if (!request)
        return kExitFailed;
    const std::optional<DeviceExportOutcome> outcome =
        RunDeviceRequest(context, std::move(*request));
    if (!outcome)
        return kExitFailed;
    QJsonObject json = DeviceExportJson(command, context.state, *outcome);
    if (!outcome->reason.empty())
        return FailExport(context, json, outcome->reason);
    const bool writeResults = command.resultsFile ? *command.resultsFile
                                                  : GetUserFlag(context.store, kSettingSaveResults);
    return FinishExport(context, json, writeResults, command.leaveOut != nullptr);
}

} // namespace rq::cli
