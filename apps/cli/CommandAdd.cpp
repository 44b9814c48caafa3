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

namespace rq::cli {

namespace {

bool CopyStandardInput(std::istream& in, const std::string& path)
{
    TextWriter out;
    if (!out.Create(path))
        return false;
    std::vector<char> buffer(64 * 1024);
    while (!out.Failed() && InterruptSignals::Caught() == 0) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        if (!in)
            break;
    }
    if (!in.eof() || in.bad()) {
        out.Abandon();
        return false;
    }
    return out.Close().Ok();
}

QJsonObject SourceJson(const AddSourceResult& source)
{
    QJsonArray types;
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
                       {"added", source.added},
                       {"cameras", static_cast<qint64>(source.cameras)},
                       {"types", types},
                       {"unclassified", static_cast<qint64>(source.perType[0])},
                       {"namesReplaced", static_cast<qint64>(source.namesReplaced)},
                       {"files", files}};
    if (!source.added)
        object["error"] = JsonText(source.error);
    return object;
}

} // namespace

int RunAdd(CliContext& context)
{
    const std::vector<std::string>& files = context.arguments.operands;
    const std::optional<std::string> areaText = context.arguments.Value(CliOption::OsmArea);
    const std::optional<std::string> overpass = context.arguments.Value(CliOption::Overpass);
    if (files.empty() && !areaText)
        return UsageError(context.err,
                          "add takes the files to add ('-': standard input) or --osm-area AREA");
    if (overpass && !areaText)
        return UsageError(context.err, "--overpass goes with --osm-area");
    std::optional<OverpassArea> area;
    if (areaText) {
        area = ParseOverpassArea(*areaText);
        if (!area)
            return UsageError(context.err, "--osm-area takes a country code (DE) or a box "
                                           "south,west,north,east in degrees");
    }
#ifdef RQ_HAVE_OVERPASS
    if (overpass && !OverpassFetcher::IsUsableEndpoint(QString::fromStdString(*overpass)))
        return UsageError(context.err, "--overpass takes an http or https address");
#endif
    if (GetUserFlag(context.store, kSettingDemoMode))
        return UsageError(context.err, "add is not available in demonstration mode "
                                       "(use --normal)");
    SourceFormat format = SourceFormat::Auto;
    if (const auto name = context.arguments.Value(CliOption::Format)) {
        const auto chosen = SourceFormatFromName(*name);
        if (!chosen)
            return UsageError(context.err, "unknown format '" + *name +
                                               "' (auto, osm, gpx, kml, geojson, csv, ov2, txt)");
        format = *chosen;
    }
    const std::string target = ImportTargetFolder(context.state);
    if (!FolderExists(target))
        return Fail(context, "the camera folder " + target + " does not exist; nothing was added");

    AddRequest request;
    request.targetFolder = target;
    request.settings = context.state.settings;
    std::optional<PrivateFolder> inputFolder;
    for (const std::string& file : files) {
        AddSource source{file, file, format};
        if (file == "-") {
            if (inputFolder)
                return UsageError(context.err, "add reads standard input ('-') only once");
            inputFolder.emplace();
            source.path = inputFolder->Path() + "/stdin";
            if (inputFolder->Path().empty() ||
                !CopyStandardInput(context.streams.in, source.path)) {
                if (InterruptSignals::Caught() != 0)
                    return kExitInterrupted;
                return Fail(context, "cannot read standard input; nothing was added");
            }
        }
        request.sources.push_back(std::move(source));
    }

    // The area's answer comes first, as one more source; a server that fails it adds nothing
    // of it, and the files are still added.
    std::optional<AddSourceResult> areaFailure;
    if (area) {
#ifdef RQ_HAVE_OVERPASS
        const QString endpoint =
            overpass ? QString::fromStdString(*overpass) : OverpassEndpoint(context.store);
        const OverpassFetchResult fetched = FetchOverpassArea(
            *area, endpoint, OverpassFetcher::DefaultCacheFolder(), context.err, context.progress);
        if (fetched.status == OverpassFetchResult::Status::Cancelled)
            return kExitInterrupted;
        if (fetched.status == OverpassFetchResult::Status::Answer) {
            request.sources.insert(
                request.sources.begin(),
                AddSource{fetched.path, OverpassSourceName(*area), SourceFormat::Osm});
        } else {
            areaFailure.emplace();
            areaFailure->displayName = OverpassSourceName(*area);
            areaFailure->format = SourceFormat::Osm;
            areaFailure->error = fetched.error;
        }
#else
        return Fail(context, "this build cannot ask an Overpass server (no Qt Network)");
#endif
    }

    TerminalProgress progress(context.err, context.progress);
    InterruptGuard interrupt;
    std::stop_source stop;
    AddResult result = rq::RunAdd(request, stop.get_token(), [&](const JobProgress& p) {
        if (interrupt.Requested())
            stop.request_stop();
        // Bytes in place of files: one large extract is most of an add's time.
        progress.Show(ProgressText("add, bytes", p.done, p.total, p.found));
    });
    progress.Clear();
    if (areaFailure) {
        result.sources.insert(result.sources.begin(), std::move(*areaFailure));
        ++result.failedSources;
    }
    const bool interrupted = result.stopped || InterruptSignals::Caught() != 0;

    const std::string cameras =
        DecodeForDisplay(context.names.Caption(import_caption::kLabelNumberOfCameras));
    QJsonArray sources;
    for (const AddSourceResult& source : result.sources) {
        if (source.added) {
            context.report << source.displayName << "  " << SourceFormatName(source.format) << "  "
                           << CountText(static_cast<std::int64_t>(source.cameras), cameras) << "\n";
            for (const AddedFile& f : source.files)
                context.report << "  " << f.name << "  " << f.cameras << "\n";
        } else {
            context.err << "radarquill-cli: cannot add " << source.displayName << ": "
                        << source.error << "\n";
        }
        sources.append(SourceJson(source));
    }
    if (interrupted)
        context.err << "radarquill-cli: the add was interrupted; the sources added so far are "
                       "complete\n";
    const std::string verdict = interrupted                ? "interrupted"
                                : result.failedSources > 0 ? "incomplete"
                                                           : "done";
    context.report << CountText(static_cast<std::int64_t>(result.cameras), cameras) << "\n";

    QJsonObject json{
        {"command", "add"},
        {"targetFolder", JsonText(target)},
        {"sources", sources},
        {"totals", QJsonObject{{"sources", static_cast<qint64>(result.sources.size())},
                               {"failedSources", static_cast<qint64>(result.failedSources)},
                               {"cameras", static_cast<qint64>(result.cameras)}}},
        {"verdict", QString::fromStdString(verdict)}};
    AddPassReport(json, result.passedOver);
    const bool reportWritten = WritePassReport(context, result.passedOver);
    const bool jsonWritten = WriteJsonResults(context, json);
    if (interrupted)
        return kExitInterrupted;
    return result.failedSources == 0 && reportWritten && jsonWritten ? kExitOk : kExitFailed;
}

} // namespace rq::cli
