// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDuplicates.h"
#include "CliJson.h"
#include "InterruptGuard.h"
#include "TerminalProgress.h"

#include "core/DataFolders.h"
#include "core/NumberText.h"
#include "export/ExportWorkList.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <stop_token>

namespace rq::cli {

namespace {

// The whole text must be a number: "2.5m" stops before the end and gives nullopt, as does empty
// text. The decimal sign is a point whatever the locale. Ranges are left to ParseDuplicateOptions.
std::optional<double> ReadOptionNumber(const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Degrees with the seven decimals the search keeps.
std::string DegreesText(std::int32_t e7)
{
    // Widened to 64 bits before abs, since the lowest 32-bit value has no positive counterpart in
    // 32 bits. The sign is taken from e7 further down, because a value such as -0.0001234 has a
    // whole part of 0 that could not carry it.
    const std::int64_t whole = std::abs(static_cast<std::int64_t>(e7));
    const std::string fraction = std::to_string(whole % 10000000);
    // Appended piece by piece: a literal + a temporary string makes GCC 12 warn falsely
    // (-Wrestrict) of the copy into its front.
    std::string text = e7 < 0 ? "-" : "";
    text += std::to_string(whole / 10000000);
    text.push_back('.');
    // The remainder lost its leading zeros and gets them back here: for e7 = -1234 the whole part
    // is 0 and the fraction "1234", so three zeros are added and the text is -0.0001234.
    text.append(7 - fraction.size(), '0');
    text += fraction;
    return text;
}

// Type 0 prints 0 whatever degrees the camera carries. Other directions are rounded to two
// decimals, so 90.126 prints as 90.13; the JSON keeps the unrounded value.
std::string DirectionText(const CameraDirection& d)
{
    if (d.dirType == 0)
        return "0";
    return FormatShortestDecimal(std::round(static_cast<double>(d.degrees) * 100.0) / 100.0);
}

// The index is used for result.cameras and result.lines alike, so the two must stay in step. It is
// not checked and has to come from a group of the same result.
QJsonObject JsonCamera(const DuplicatesResult& result, std::uint32_t camera)
{
    const DuplicateCamera& c = result.cameras[camera];
    return QJsonObject{{"file", JsonText(result.FileNameOf(camera))},
                       {"line", static_cast<qint64>(result.lines[camera].line)},
                       {"longitude", c.Lon()},
                       {"latitude", c.Lat()},
                       {"type", c.type},
                       {"speed", JsonText(result.SpeedTextOf(camera))},
                       {"dirType", c.dirType},
                       {"direction", c.dirType == 0 ? 0.0 : static_cast<double>(c.degrees)}};
}

// One tab-separated line. A null duplicate marks the kept camera, which has no distance to show;
// for the others the distance to the whole metre ends the line. File name and speed come from
// camera files and are escaped, so they cannot break the columns.
void WriteCameraLine(std::ostream& out, const DuplicatesResult& result, std::uint32_t camera,
                     const char* role, const DuplicateOf* duplicate)
{
    const DuplicateCamera& c = result.cameras[camera];
    out << "  " << role << '\t';
    WriteEscapedName(out, result.FileNameOf(camera));
    // The braces make the stream print type and DirType as numbers, even where the field is a
    // character-sized integer.
    out << ':' << result.lines[camera].line << '\t' << DegreesText(c.lonE7) << ','
        << DegreesText(c.latE7) << "\ttype " << int{c.type} << "\tspeed ";
    WriteEscapedName(out, result.SpeedTextOf(camera));
    out << "\tDirType " << int{c.dirType} << "\tdirection " << DirectionText(c.Direction());
    if (duplicate)
        out << '\t' << std::lround(duplicate->metres) << " m";
    out << '\n';
}

} // namespace

// An option that is not given leaves the default of DuplicateOptions in place. On nullopt the
// usage error is already written, so RunDuplicates and ParseExport only have to end. Both use this
// function, which keeps the limits the same for the two commands.
std::optional<DuplicateOptions> ParseDuplicateOptions(CliContext& context)
{
    DuplicateOptions options;
    if (const auto radius = context.arguments.Value(CliOption::Radius)) {
        const std::optional<double> value = ReadOptionNumber(*radius);
        if (!value || !IsUsableRadius(*value)) {
            UsageError(context.err,
                       "--radius takes metres from 0.01 to 10000, not '" + *radius + "'");
            return std::nullopt;
        }
        options.radius = *value;
    }
    if (const auto angle = context.arguments.Value(CliOption::Angle)) {
        const std::optional<double> value = ReadOptionNumber(*angle);
        if (!value || !IsUsableAngle(*value)) {
            UsageError(context.err, "--angle takes degrees from 0 to 180, not '" + *angle + "'");
            return std::nullopt;
        }
        options.angle = *value;
    }
    return options;
}

// Needs the work list from BuildExportWorkList in context.state. Failures are left in the result
// for the caller to word, since a search and an export report them differently.
DuplicatesResult FindCollectionDuplicates(CliContext& context, const DuplicateOptions& options,
                                          bool& interrupted)
{
    DuplicatesRequest request{context.state.exportWorkList, context.state.settings, options};
    TerminalProgress progress(context.err, context.progress);
    InterruptGuard interrupt;
    std::stop_source stop;
    DuplicatesResult result =
        RunDuplicatesJob(request, stop.get_token(), [&](const JobProgress& done) {
            // The signal flag is looked at only when the job reports progress, so a stop takes
            // effect at the next report and needs no watcher thread.
            if (interrupt.Requested())
                stop.request_stop();
            progress.Show("duplicates: " + std::to_string(done.done) + " %, " +
                          std::to_string(done.found) + " cameras");
        });
    progress.Clear();
    // Taken from how the job ended, not from the signal flag: a signal that comes after the last
    // progress report does not turn a finished search into an interrupted one.
    interrupted = result.Failed(FailureKind::Stopped);
    return result;
}

// The options are checked before the folder is touched, so a usage error costs no reading. The
// order after that is fixed: folder check, classification, work list, search, each relying on the
// one before.
int RunDuplicates(CliContext& context)
{
    if (!context.arguments.operands.empty())
        return UsageError(context.err, "duplicates takes no arguments, only options");
    const std::optional<DuplicateOptions> options = ParseDuplicateOptions(context);
    if (!options)
        return kExitUsage;
    AppState& state = context.state;
    if (!CameraFolderReadable(context))
        return kExitFailed;
    ListAndClassify(context);
    if (!BuildExportWorkList(state))
        return Fail(context, "no classified camera file to look through in " + CameraFolder(state));

    bool interrupted = false;
    const DuplicatesResult result = FindCollectionDuplicates(context, *options, interrupted);
    // Tested before the general failure, because a stopped search has failed as well and would
    // otherwise be reported as an unreadable camera file.
    if (interrupted)
        return Fail(context, "the search for duplicates was interrupted");
    if (!result.Succeeded())
        return Fail(context, "cannot read the camera file " + result.failure->subject);

    std::size_t duplicates = 0;
    for (std::size_t g = 0; g < result.groups.size(); ++g) {
        const DuplicateGroup& group = result.groups[g];
        // The kept camera is not among the members. A group with two members therefore prints "3
        // cameras" and adds 2 to the duplicates.
        duplicates += group.members.size();
        context.report << "group " << g + 1 << ": " << group.members.size() + 1 << " cameras\n";
        WriteCameraLine(context.report, result, group.kept, "kept", nullptr);
        for (const DuplicateOf& d : group.members)
            WriteCameraLine(context.report, result, d.camera, "duplicate", &d);
    }
    context.report << result.groups.size() << " group(s), " << duplicates << " duplicate(s) among "
                   << result.cameras.size() << " camera(s) (radius "
                   << FormatShortestDecimal(options->radius) << " m, angle "
                   << FormatShortestDecimal(options->angle) << " degrees)\n";
    const QJsonObject json{
        {"command", "duplicates"},
        {"radius", options->radius},
        {"angle", options->angle},
        {"cameras", static_cast<qint64>(result.cameras.size())},
        {"totals", QJsonObject{{"groups", static_cast<qint64>(result.groups.size())},
                               {"duplicates", static_cast<qint64>(duplicates)}}},
        {"verdict", "done"}};
    // The groups one at a time: a world list has hundreds of thousands.
    const auto group = [&result](std::size_t g) {
        const DuplicateGroup& found = result.groups[g];
        QJsonArray members;
        for (const DuplicateOf& d : found.members) {
            QJsonObject member = JsonCamera(result, d.camera);
            // One decimal here, whole metres in the text report: 12.34 gives 12.3 in the JSON and
            // "12 m" in the line.
            member["metres"] = std::round(d.metres * 10.0) / 10.0;
            members.append(member);
        }
        return QJsonObject{{"kept", JsonCamera(result, found.kept)}, {"duplicates", members}};
    };
    // The text report has gone out by now; a JSON failure changes only the exit status.
    return WriteJsonResultsStreamed(context, json, "groups", result.groups.size(), group)
               ? kExitOk
               : kExitFailed;
}

} // namespace rq::cli
