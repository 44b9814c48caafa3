// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliJson.h"
#include "CliReport.h"
#include "InterruptGuard.h"
#include "PrivateFolder.h"
#include "TerminalProgress.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "import/ImportRun.h"
#include "localisation/TextDecoding.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"
#include "sources/AddRun.h"
#include "sources/OverpassQuery.h"

#ifdef RQ_HAVE_OVERPASS
#include "CliAddOsm.h"
#include "localisation/captions/ImportCaptions.h"
#endif

#include <QJsonArray>

#include <istream>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rq::cli {

namespace {

// Adds camera sources to the camera folder and turns the outcome into text, JSON and an exit
// status. RunAdd drives the steps in order: ParseAdd checks the command line, GatherSources lists
// the sources from files, standard input and an Overpass area, RunAddCommand performs the add, and
// the results are then printed and written. The first two end the command by returning nullopt,
// with the exit status left in an out parameter. A failed area does not end it: the failure
// travels beside the request and joins the results as one more failed source.
QJsonObject SourceJson(const AddSourceResult& source)
{
    QJsonArray types;
    // perType is indexed by camera type, and its slot 0 goes out as "unclassified" below. Types
    // without cameras are listed with 0, so the array always has five entries.
    for (int type = 1; type <= 5; ++type) {
        QJsonObject entry = JsonType(type);
        entry["cameras"] = static_cast<qint64>(source.perType[static_cast<std::size_t>(type)]);
        types.append(entry);
    }
    QJsonArray files;
    for (const AddedFile& f : source.files) {
        files.append(QJsonObject{{"name", JsonText(f.name)},
                                 {"type", f.type},
                                 {"speed", f.speed},
                                 {"cameras", static_cast<qint64>(f.cameras)}});
    }
    QJsonObject object{{"file", JsonText(source.displayName)},
                       {"format", SourceFormatName(source.format)},
                       {"added", source.Added()},
                       {"cameras", static_cast<qint64>(source.cameras)},
                       {"types", types},
                       {"unclassified", static_cast<qint64>(source.perType[0])},
                       {"namesReplaced", static_cast<qint64>(source.namesReplaced)},
                       {"files", files}};
    // The key is there only for a source with a failure, so a reader can test for its presence.
    if (source.failure)
        object["error"] = JsonText(source.failure->detail);
    return object;
}

// What the command line asks of an add, checked before anything is read.
struct AddCommand
{
    std::vector<std::string> files;
    // Unset without --osm-area. ParseAdd refuses overpass without it, so a set overpass implies a
    // set area.
    std::optional<OverpassArea> area;
    std::optional<std::string> overpass;
    // Applies to the files and standard input; the area's answer is always added as Osm.
    SourceFormat format = SourceFormat::Auto;
    std::string target;
};

// What the run found, with the area's failure (when its server failed) first.
struct AddOutcome
{
    AddResult result;
    bool interrupted = false;

    // An interruption outranks failed sources: a run stopped after one failure is "interrupted",
    // not "incomplete". RunAdd picks its exit status in the same order.
    const char* Verdict() const
    {
        return interrupted ? "interrupted" : result.failedSources > 0 ? "incomplete" : "done";
    }
};

// Parse: the sources, the area and the format, checked. Nullopt after the line that says why,
// with the exit status in status.
std::optional<AddCommand> ParseAdd(CliContext& context, int& status)
{
    AddCommand command;
    command.files = context.arguments.operands;
    const std::optional<std::string> areaText = context.arguments.Value(CliOption::OsmArea);
    command.overpass = context.arguments.Value(CliOption::Overpass);
    // Sets status and gives back nullopt, so that each check below can report and leave in one
    // return statement.
    const auto usage = [&](std::string_view reason) {
        status = UsageError(context.err, reason);
        return std::nullopt;
    };
    if (command.files.empty() && !areaText)
        return usage("add takes the files to add ('-': standard input) or --osm-area AREA");
    if (command.overpass && !areaText)
        return usage("--overpass goes with --osm-area");
    if (areaText) {
        command.area = ParseOverpassArea(*areaText);
        if (!command.area)
            return usage("--osm-area takes a country code (DE) or a box "
                         "south,west,north,east in degrees");
    }
#ifdef RQ_HAVE_OVERPASS
    // Only a build that can ask a server checks the address; the other build refuses any area in
    // GatherSources.
    if (command.overpass &&
        !OverpassFetcher::IsUsableEndpoint(QString::fromStdString(*command.overpass)))
        return usage("--overpass takes an http or https address");
#endif
    if (GetUserFlag(context.store, kSettingDemoMode))
        return usage("add is not available in demonstration mode (use --normal)");
    if (const auto name = context.arguments.Value(CliOption::Format)) {
        const auto chosen = SourceFormatFromName(*name);
        if (!chosen)
            return usage("unknown format '" + *name +
                         "' (auto, osm, gpx, kml, geojson, csv, ov2, txt)");
        command.format = *chosen;
    }
    // Checked here, before GatherSources, so that a missing folder costs neither a wait for
    // standard input nor a request to a server.
    command.target = ImportTargetFolder(context.state);
    if (!FolderExists(command.target)) {
        status = Fail(context,
                      "the camera folder " + command.target + " does not exist; nothing was added");
        return std::nullopt;
    }
    return command;
}

// The sources of the run: the files, standard input copied into inputFolder, and the area's
// answer first. An area whose server failed adds nothing but its failure (in areaFailure), and
// the files are still added. Nullopt after the line that says why, with the exit status in
// status.
std::optional<AddRequest> GatherSources(CliContext& context, const AddCommand& command,
                                        std::optional<PrivateFolder>& inputFolder,
                                        std::optional<AddSourceResult>& areaFailure, int& status)
{
    AddRequest request;
    request.targetFolder = command.target;
    request.settings = context.state.settings;
    for (const std::string& file : command.files) {
        // The path to read and the name to show start out the same. For "-" only the path changes,
        // to that of the copy, so messages still name the source "-".
        AddSource source{file, file, command.format};
        if (file == "-") {
            // A folder that is already there means an earlier "-" has used up standard input.
            if (inputFolder) {
                status = UsageError(context.err, "add reads standard input ('-') only once");
                return std::nullopt;
            }
            inputFolder.emplace();
            source.path = inputFolder->Path() + "/stdin";
            // A stop signal ends the wait for input that does not come, and the copy with it.
            const InterruptGuard interrupt;
            // An empty folder path counts as a failure and is tested first, so that nothing is
            // copied to the bare "/stdin" the line above would then have made.
            if (inputFolder->Path().empty() ||
                !CopyStandardInput(context.streams.in, context.streams.inDescriptor, source.path)) {
                // With a signal caught, the failure is the user's stop and gets its own status
                // without an error line.
                status = InterruptSignals::Caught() != 0
                             ? kExitInterrupted
                             : Fail(context, "cannot read standard input; nothing was added");
                return std::nullopt;
            }
        }
        request.sources.push_back(std::move(source));
    }
    if (!command.area)
        return request;
#ifdef RQ_HAVE_OVERPASS
    const OverpassArea& area = *command.area;
    const QString endpoint = command.overpass ? QString::fromStdString(*command.overpass)
                                              : OverpassEndpoint(context.store);
    const OverpassFetchResult fetched = FetchOverpassArea(
        area, endpoint, OverpassFetcher::DefaultCacheFolder(), context.err, context.progress);
    if (fetched.status == OverpassFetchResult::Status::Cancelled) {
        status = kExitInterrupted;
        return std::nullopt;
    }
    if (fetched.status == OverpassFetchResult::Status::Answer) {
        // The area goes before the files, shown under its source name and not under the path of
        // the fetched file.
        request.sources.insert(
            request.sources.begin(),
            AddSource{fetched.path, OverpassSourceName(area), SourceFormat::Osm});
    } else {
        // This is no early return: the request goes on with the files alone. With no files it is
        // empty, and the area's failure still makes the command fail.
        areaFailure.emplace();
        areaFailure->displayName = OverpassSourceName(area);
        areaFailure->format = SourceFormat::Osm;
        // Busy keeps its own kind; every other status that is neither an answer nor a cancel
        // becomes NotRead.
        areaFailure->failure =
            Failure{fetched.status == OverpassFetchResult::Status::Busy ? FailureKind::Busy
                                                                        : FailureKind::NotRead,
                    areaFailure->displayName, fetched.Reason()};
    }
    return request;
#else
    status = Fail(context, "this build cannot ask an Overpass server (no Qt Network)");
    return std::nullopt;
#endif
}

// Run: the add with a line of progress; a stop signal ends it after the source being added.
AddOutcome RunAddCommand(CliContext& context, const AddRequest& request,
                         std::optional<AddSourceResult> areaFailure)
{
    TerminalProgress progress(context.err, context.progress);
    InterruptGuard interrupt;
    std::stop_source stop;
    AddOutcome outcome;
    // The qualified name picks the add itself, not this namespace's command of the same name.
    outcome.result = rq::RunAdd(request, stop.get_token(), [&](const JobProgress& p) {
        // The signal is looked at only when the add reports progress; the stop token then carries
        // it into the run.
        if (interrupt.Requested())
            stop.request_stop();
        // Bytes in place of files: one large extract is most of an add's time.
        progress.Show(ProgressText("add, bytes", p.done, p.total, p.found));
    });
    // Takes the progress line away before PrintAdd writes its own lines.
    progress.Clear();
    // The run never saw the failed area, so it is put into the results here and the count raised
    // to match. With two files added and the area failed, the results hold three sources,
    // failedSources is 1 and the verdict is "incomplete".
    if (areaFailure) {
        outcome.result.sources.insert(outcome.result.sources.begin(), std::move(*areaFailure));
        ++outcome.result.failedSources;
    }
    // A signal that came after the last progress call never reached the stop token. It is asked
    // for again here, so such a run counts as interrupted even if it got through its sources.
    outcome.interrupted = outcome.result.stopped || InterruptSignals::Caught() != 0;
    return outcome;
}

// Print: each source added with its files, each that failed with why, and the cameras added.
void PrintAdd(CliContext& context, const AddOutcome& outcome)
{
    const std::string cameras =
        DecodeForDisplay(context.names.Caption(import_caption::kLabelNumberOfCameras));
    for (const AddSourceResult& source : outcome.result.sources) {
        if (source.Added()) {
            context.report << source.displayName << "  " << SourceFormatName(source.format) << "  "
                           << CountText(static_cast<std::int64_t>(source.cameras), cameras) << "\n";
            for (const AddedFile& f : source.files)
                context.report << "  " << f.name << "  " << f.cameras << "\n";
        } else {
            // Relies on each source that is not Added() carrying a failure.
            context.err << "radarquill-cli: cannot add " << source.displayName << ": "
                        << source.failure->detail << "\n";
        }
    }
    if (outcome.interrupted)
        context.err << "radarquill-cli: the add was interrupted; the sources added so far are "
                       "complete\n";
    // Printed after failures and interruptions too, as the count of what did get added.
    context.report << CountText(static_cast<std::int64_t>(outcome.result.cameras), cameras) << "\n";
}

// JSON: the same results for a program.
QJsonObject AddJson(const AddCommand& command, const AddOutcome& outcome)
{
    const AddResult& result = outcome.result;
    QJsonArray sources;
    for (const AddSourceResult& source : result.sources)
        sources.append(SourceJson(source));
    // "sources" counts the failed ones as well, the area's included, so the number added is
    // "sources" less "failedSources".
    QJsonObject json{
        {"command", "add"},
        {"targetFolder", JsonText(command.target)},
        {"sources", sources},
        {"totals", QJsonObject{{"sources", static_cast<qint64>(result.sources.size())},
                               {"failedSources", static_cast<qint64>(result.failedSources)},
                               {"cameras", static_cast<qint64>(result.cameras)}}},
        {"verdict", outcome.Verdict()}};
    AddPassReport(json, result.passedOver);
    return json;
}

} // namespace

int RunAdd(CliContext& context)
{
    int status = kExitOk;
    const std::optional<AddCommand> command = ParseAdd(context, status);
    if (!command)
        return status;
    // Lives here and not in GatherSources because the request holds only a path into the folder,
    // which the run reads later.
    std::optional<PrivateFolder> inputFolder; // for standard input only
    std::optional<AddSourceResult> areaFailure;
    const std::optional<AddRequest> request =
        GatherSources(context, *command, inputFolder, areaFailure, status);
    if (!request)
        return status;

    const AddOutcome outcome = RunAddCommand(context, *request, std::move(areaFailure));
    PrintAdd(context, outcome);
    // Both results are kept in variables so that a report that cannot be written does not skip the
    // JSON, as a short-circuiting && would.
    const bool reportWritten = WritePassReport(context, outcome.result.passedOver);
    const bool jsonWritten = WriteJsonResults(context, AddJson(*command, outcome));
    if (outcome.interrupted)
        return kExitInterrupted;
    // One failed source or one unwritten output is enough for kExitFailed, even when other sources
    // were added.
    return outcome.result.failedSources == 0 && reportWritten && jsonWritten ? kExitOk
                                                                             : kExitFailed;
}

} // namespace rq::cli
