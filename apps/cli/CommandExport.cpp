// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliDuplicates.h"
#include "CliExport.h"
#include "CliJson.h"
#include "CliReport.h"
#include "InterruptGuard.h"
#include "PrivateFolder.h"
#include "TerminalProgress.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "duplicates/HeldDuplicates.h"
#include "export/ExportPass.h"
#include "export/ExportResults.h"
#include "export/ExportWorkList.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/AsciiText.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

namespace rq::cli {

namespace {

struct ExportOptions
{
    // Stays ReplaceFile when no mode option is given; file is then empty, since the target comes
    // from the data folders.
    ExportMode mode = ExportMode::ReplaceFile;
    std::string file;
    // Empty when neither results option was given; the stored user setting then decides.
    std::optional<bool> resultsFile;
    std::optional<ExportLayout> layout;
    // Nothing for igo, the speed-camera text file.
    std::optional<DeviceFormat> device;
    // With --drop-duplicates: the rule's radius and angle.
    std::optional<DuplicateOptions> duplicates;
};

// Parse: the options of an export, checked before anything is read. Nullopt after the usage
// error, which it has reported.
std::optional<ExportOptions> ParseExport(CliContext& context)
{
    const CliArguments& arguments = context.arguments;
    if (!arguments.operands.empty()) {
        UsageError(context.err, "export takes no arguments, only options");
        return std::nullopt;
    }
    ExportOptions options;
    // The modes are only counted here, so that two of them are refused before either is taken
    // over. For the results file the later of the two options wins, as each one overwrites the
    // value.
    int modes = 0;
    for (const CliOption option : arguments.OptionsInOrder()) {
        if (option == CliOption::Replace || option == CliOption::SaveAs ||
            option == CliOption::Append)
            ++modes;
        else if (option == CliOption::ResultsFile || option == CliOption::NoResultsFile)
            options.resultsFile = option == CliOption::ResultsFile;
    }
    if (modes > 1) {
        UsageError(context.err, "export takes only one of --replace, --save-as and --append");
        return std::nullopt;
    }
    // At most one of the two can be set, as the count above has refused the rest, so the order of
    // this loop does not matter. An empty name is refused here, which lets the later steps rely on
    // a named file in both modes.
    for (const CliOption option : {CliOption::SaveAs, CliOption::Append}) {
        if (const auto file = arguments.Value(option)) {
            if (file->empty()) {
                UsageError(context.err,
                           std::string("--") + CliOptionName(option) + " needs a file name");
                return std::nullopt;
            }
            options.mode =
                option == CliOption::SaveAs ? ExportMode::SaveFileAs : ExportMode::AppendToFile;
            options.file = *file;
        }
    }
    if (const auto layout = arguments.Value(CliOption::Layout)) {
        if (EqualsIgnoringCase(*layout, "plain")) {
            options.layout = ExportLayout::Plain;
        } else if (EqualsIgnoringCase(*layout, "idx")) {
            options.layout = ExportLayout::Idx;
        } else {
            UsageError(context.err, "--layout takes plain or idx, not '" + *layout + "'");
            return std::nullopt;
        }
    }
    // igo, in any letter case, leaves device empty, and that is what sends RunExport down the text
    // export path.
    if (const auto format = arguments.Value(CliOption::Format);
        format && !EqualsIgnoringCase(*format, "igo")) {
        options.device = DeviceFormatNamed(*format);
        if (!options.device) {
            UsageError(context.err, "--format takes igo, ov2, garmin-csv, gpi, sygic, gpx, kml or "
                                    "geojson, not '" +
                                        *format + "'");
            return std::nullopt;
        }
        const DeviceFormatInfo& info = InfoOf(*options.device);
        const std::string name(info.name);
        // The first rule broken is the one reported, and the order counts: once ReplaceFile is
        // excluded, file holds a name and can be compared with "-". A device export has no default
        // target, so without a mode option it is told to use --save-as, with FOLDER or FILE
        // according to the format.
        std::string fault;
        if (options.layout)
            fault = "--layout is for --format igo only";
        else if (options.mode == ExportMode::ReplaceFile)
            fault =
                "--format " + name + " needs --save-as " + (info.folderTarget ? "FOLDER" : "FILE");
        else if (options.mode == ExportMode::AppendToFile && !info.appends)
            fault = "--format " + name + " cannot --append; use --save-as";
        else if (options.file == "-" &&
                 (!info.text || info.folderTarget || options.mode == ExportMode::AppendToFile))
            fault = "--format " + name + " cannot write to standard output";
        if (!fault.empty()) {
            UsageError(context.err, fault);
            return std::nullopt;
        }
    }
    // Checked now although the report is written last, so that a long export does not end on an
    // unusable name.
    if (const auto report = arguments.Value(CliOption::Report); report && report->empty()) {
        UsageError(context.err, "--report needs a file name");
        return std::nullopt;
    }
    if (arguments.IsSet(CliOption::DropDuplicates)) {
        options.duplicates = ParseDuplicateOptions(context);
        // ParseDuplicateOptions has written the usage error already.
        if (!options.duplicates)
            return std::nullopt;
    } else if (arguments.IsSet(CliOption::Radius) || arguments.IsSet(CliOption::Angle)) {
        UsageError(context.err, "export takes --radius and --angle only with --drop-duplicates");
        return std::nullopt;
    }
    return options;
}

// A speed-camera text export whose target is known and checked.
struct TextExportCommand
{
    // Copied from the options by CheckTextExport, which settles the open choices: the target has
    // its path and writeResults is a plain yes or no.
    ExportMode mode = ExportMode::ReplaceFile;
    // The file named, or txt/SpeedCamText.txt; for standard output the file written first.
    std::string target;
    // When set, target is "-" and RunTextExport writes to a file in a private folder instead.
    bool toStdout = false;
    bool writeResults = false;
    std::optional<ExportLayout> layout;
    std::optional<DuplicateOptions> duplicates;
};

// Parse, once the work list is built: the target and the results file, checked. Nullopt after
// the line that says why, with the exit status in status.
std::optional<TextExportCommand> CheckTextExport(CliContext& context, const ExportOptions& options,
                                                 int& status)
{
    AppState& state = context.state;
    TextExportCommand command;
    command.mode = options.mode;
    // Both conditions are needed: "-" means standard output only together with --save-as.
    command.toStdout = options.mode == ExportMode::SaveFileAs && options.file == "-";
    command.layout = options.layout;
    command.duplicates = options.duplicates;
    // The default folder is made before the paths are checked, since the default target lies in
    // it. For a file the user named, no folder is created.
    if (options.mode == ExportMode::ReplaceFile)
        CreateSpeedCameraTextFolder(state);
    command.target =
        options.mode == ExportMode::ReplaceFile ? SpeedCameraTextFile(state) : options.file;
    // An option on the command line overrides the stored setting in either direction.
    command.writeResults = options.resultsFile ? *options.resultsFile
                                               : GetUserFlag(context.store, kSettingSaveResults);
    // Nullopt stands for a file that will not be written, so standard output and an unwanted
    // results file take no part in the check.
    status = CheckOutputPaths(
        context, command.toStdout ? std::nullopt : std::optional<std::string>(command.target),
        command.writeResults ? std::optional<std::string>(ExportResultsFile(state)) : std::nullopt);
    if (status != kExitOk) {
        // Whatever status the check gave, an unusable output path ends the command as a usage
        // error.
        status = kExitUsage;
        return std::nullopt;
    }
    // Appending to a file of another kind would mix two formats, so the existing content is looked
    // at before the pass starts.
    if (options.mode == ExportMode::AppendToFile && !IsSpeedCameraTextFile(command.target)) {
        status = Fail(context, kInvalidAppendText);
        return std::nullopt;
    }
    return command;
}

// Run: the duplicates decided when asked, then the pass, and for standard output the file
// copied out: how the pass went, its counters and report also in context.state. Nullopt after
// the line that says why nothing was run.
std::optional<ExportPassResult> RunTextExport(CliContext& context, const TextExportCommand& command)
{
    AppState& state = context.state;
    // The pass writes a complete file, or none, into a folder of our own; it is then copied
    // out, so that a failed export puts nothing on standard output.
    // Made only then: a folder made for every export outlives each one killed by SIGKILL.
    std::string target = command.target;
    // Declared at function level because the file in it has to last through the pass until
    // CopyToStream has opened it.
    std::optional<PrivateFolder> folder;
    if (command.toStdout) {
        folder.emplace();
        if (folder->Path().empty()) {
            Fail(context, "cannot make a temporary folder for standard output");
            return std::nullopt;
        }
        target = folder->Path() + "/SpeedCamText.txt";
    }

    TerminalProgress progress(context.err, context.progress);
    const auto showProgress = [&progress](const JobProgress& p) {
        // Before file i: i - 1 files done.
        progress.Show(ProgressText("export", p.done - 1, p.total, p.found));
    };
    // A stop signal ends the pass as a failure; main then ends with the signal's status.
    InterruptGuard interrupt;
    ExportPassOptions passOptions;
    passOptions.layout = command.layout;
    // This lambda and the next hold references to interrupt, which therefore has to outlive the
    // pass; both are called from inside RunExportPass.
    passOptions.interrupted = [&interrupt] { return interrupt.Requested(); };
    // From the rename on, the export has succeeded whatever signal comes.
    passOptions.lastChance = [&interrupt] { return interrupt.HoldFromCommit(); };
    // The duplicates are decided over the export's own decision of every camera, once the
    // pass has read them all; it then writes all but those.
    if (command.duplicates)
        passOptions.heldLeaveOut =
            std::make_shared<HeldDuplicates>(state.exportWorkList, *command.duplicates);
    // The request gets the local target, which for standard output is the file in the private
    // folder. passOptions is moved from and must not be used after this.
    ExportPassResult result =
        RunExportPass(MakeExportRequest(state, target, std::move(passOptions)), {}, showProgress);
    // Stored before success is looked at, so the JSON of a failed export still carries its
    // counters and its report.
    state.exportCounters = result.counters;
    state.exportReport = result.report;
    progress.Clear();
    // Only a note: it goes to the error stream and changes neither the result nor the exit status.
    if (!result.leftover.empty())
        context.err << "radarquill-cli: note: " << result.leftover << "\n";
    if (result.Succeeded() && command.toStdout &&
        !CopyToStream(*folder, target, context.streams.out)) {
        // A failed copy turns a successful pass into a failed one, so RunExport needs a single
        // test. The private path stored here is not shown: FailureText has its own sentence for
        // standard output.
        result.failure = Failure{FailureKind::NotWritten, target};
    }
    return result;
}

// Empty text when the pass did not fail. The target is the one the user knows, not the file in the
// private folder.
std::string FailureText(const ExportPassResult& result, const std::string& target, bool toStdout)
{
    if (!result.failure)
        return {};
    const Failure& failure = *result.failure;
    // The kinds that concern the target file would name or describe a file the user never asked
    // for, so they share one sentence. An unreadable camera file and an interruption mean the same
    // for both kinds of output and are worded below.
    if (toStdout && failure.kind != FailureKind::NotRead && failure.kind != FailureKind::Stopped)
        return "cannot write the speed camera file to standard output";
    const std::string& shownTarget = target;
    const std::string& reason = failure.detail;
    switch (failure.kind) {
    case FailureKind::NotOpened:
        return "cannot write the speed camera file " + shownTarget +
               (reason.empty() ? std::string() : ": " + reason);
    case FailureKind::NotRead:
        return "cannot read the camera file " + failure.subject +
               (toStdout ? "; nothing was written" : "; the speed camera file was left as it was");
    case FailureKind::Busy:
        return "another export is writing the speed camera file " + shownTarget +
               " at this moment; this export wrote nothing to it";
    case FailureKind::Stopped:
        return toStdout ? std::string("the export was interrupted; nothing was written")
                        : "the export was interrupted; the speed camera file " + shownTarget +
                              " was left as it was";
    default: // NotWritten, the only other kind a pass gives
        return "writing the speed camera file " + shownTarget + " failed" +
               (reason.empty() ? std::string() : " (" + reason + ")") + "; it was left as it was";
    }
}

const char* ModeName(ExportMode mode)
{
    return mode == ExportMode::AppendToFile ? "append"
           : mode == ExportMode::SaveFileAs ? "save-as"
                                            : "replace";
}

// JSON: the counters and the lines passed over, before the verdict.
QJsonObject TextExportJson(const TextExportCommand& command, const AppState& state)
{
    // The verdict is left open: FinishExport or FailExport adds it to this same object, and then
    // writes it.
    QJsonObject json{{"command", "export"},
                     {"mode", ModeName(command.mode)},
                     {"target", command.toStdout ? QStringLiteral("-") : JsonText(command.target)}};
    AddExportCounters(json, state.exportCounters, command.duplicates.has_value());
    AddPassReport(json, state.exportReport);
    return json;
}

} // namespace

// For device exports, which take a ready list of lines; the text export decides its duplicates
// during the pass instead. Null means failure with the line already written. A search that finds
// nothing still gives a non-null, empty list, so the caller can tell the two apart.
std::shared_ptr<const std::vector<ExportLeftOutLine>>
DuplicatesToLeaveOut(CliContext& context, const DuplicateOptions& options)
{
    bool interrupted = false;
    const DuplicatesResult duplicates = FindCollectionDuplicates(context, options, interrupted);
    if (interrupted) {
        Fail(context, "the export was interrupted; nothing was written");
        return nullptr;
    }
    if (!duplicates.Succeeded()) {
        Fail(context, "cannot read the camera file " + duplicates.failure->subject +
                          "; nothing was written");
        return nullptr;
    }
    return std::make_shared<const std::vector<ExportLeftOutLine>>(LeftOutLines(duplicates));
}

bool CopyToStream(PrivateFolder& folder, const std::string& path, std::ostream& out)
{
    std::ifstream in(path, std::ios::binary);
    // Removed between opening and copying: on POSIX systems an open file stays readable after its
    // name is gone. A reader that is slow or stops the program during the copy then leaves no
    // folder behind, and the early return below has nothing to tidy up.
    folder.Remove();
    if (!in)
        return false;
    out << in.rdbuf();
    // Without the flush, a full disk or a closed pipe might show only after this function had
    // reported success.
    out.flush();
    return !in.bad() && static_cast<bool>(out);
}

// Completes the caller's JSON object with the verdict and the reason, then writes the same reason
// as the failure line. The outcome of the JSON write is not looked at, because the command fails
// in any case.
int FailExport(CliContext& context, QJsonObject& json, const std::string& reason)
{
    json["verdict"] = "failed";
    json["error"] = JsonText(reason);
    WriteJsonResults(context, json);
    return Fail(context, reason);
}

// Reads counters and mode from context.state, so both must be set before the call. The line on
// duplicates appears whenever dropping was asked for, also with 0 cameras.
void PrintExport(CliContext& context, bool droppedDuplicates)
{
    const AppState& state = context.state;
    context.report << ExportResultsText(state.exportCounters, state.exportMode, context.names);
    if (droppedDuplicates) {
        std::int64_t leftOut = 0;
        for (const int t : CameraTypes())
            leftOut += state.exportCounters.camerasLeftOut[t];
        context.report << "Left out as duplicates: " << leftOut << " camera(s)\n";
    }
}

// The shared ending of a text and a device export that succeeded. It expects state.exportCounters,
// state.exportMode and state.exportReport to be filled, and json to lack only the results file and
// the verdict.
int FinishExport(CliContext& context, QJsonObject& json, bool writeResults, bool droppedDuplicates)
{
    AppState& state = context.state;
    // The export stands when only its results file fails; the warning says why.
    const Status results = writeResults ? WriteExportResultsFile(state, context.names) : Status{};
    // When no results file was wanted, the default Status counts as good, so Ok alone does not
    // prove that a file exists. Not wanted and not written both become null in the JSON; only the
    // second gives a warning.
    const bool resultsWritten = writeResults && results.Ok();
    if (!results) {
        const std::string& why = results.Error().detail;
        context.err << "radarquill-cli: warning: cannot write " << ExportResultsFile(state)
                    << (why.empty() ? "" : ": " + why) << "\n";
    }
    json["resultsFile"] = resultsWritten ? QJsonValue(JsonText(ExportResultsFile(state)))
                                         : QJsonValue(QJsonValue::Null);
    json["verdict"] = "done";
    PrintExport(context, droppedDuplicates);
    // Done on its own line so that the report is attempted before the JSON and neither failure
    // prevents the other output. Either one makes the exit status kExitFailed, unlike a failed
    // results file.
    const bool reportWritten = WritePassReport(context, state.exportReport);
    return WriteJsonResults(context, json) && reportWritten ? kExitOk : kExitFailed;
}

// Options come first, so a usage error reads no folder. Classification fills the catalogue, the
// work list is built from the classified files, and only then do the text and device exports part.
int RunExport(CliContext& context)
{
    const auto options = ParseExport(context);
    if (!options)
        return kExitUsage;
    AppState& state = context.state;
    if (!CameraFolderReadable(context))
        return kExitFailed;
    ListAndClassify(context);
    if (!BuildExportWorkList(state))
        return Fail(context, "no classified camera file to export in " + CameraFolder(state));

    // Set before the paths split, because PrintExport reads the mode from the state for both of
    // them.
    state.exportMode = options->mode;
    if (options->device) {
        // The values follow the order of the fields in DeviceExportCommand. The last one leaves
        // leaveOut null, which means that no duplicates are dropped; RunDeviceExportCommand tests
        // it for that.
        DeviceExportCommand command{*options->device,
                                    options->file,
                                    options->mode == ExportMode::AppendToFile,
                                    options->resultsFile,
                                    {}};
        if (options->duplicates) {
            // The same duplicates as the text export leaves out.
            command.leaveOut = DuplicatesToLeaveOut(context, *options->duplicates);
            if (!command.leaveOut)
                return kExitFailed;
        }
        return RunDeviceExportCommand(context, command);
    }

    // CheckTextExport overwrites this when it gives up: kExitUsage for a bad output path, the
    // status from Fail for a file that cannot be appended to.
    int status = kExitOk;
    const std::optional<TextExportCommand> command = CheckTextExport(context, *options, status);
    if (!command)
        return status;
    const std::optional<ExportPassResult> result = RunTextExport(context, *command);
    if (!result)
        return kExitFailed;
    // Built after the pass, since it copies the counters and the report that RunTextExport left in
    // the state.
    QJsonObject json = TextExportJson(*command, state);
    if (!result->Succeeded())
        return FailExport(context, json, FailureText(*result, command->target, command->toStdout));
    return FinishExport(context, json, command->writeResults, command->duplicates.has_value());
}

} // namespace rq::cli
