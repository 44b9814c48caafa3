// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliJson.h"

#include "core/UserSettings.h"
#include "edit/CameraFileDocument.h"
#include "edit/CameraLineEdit.h"
#include "platform/AsciiText.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <vector>

namespace rq::cli {

namespace {

// A line number as the report counts lines: from 1, digits only.
std::optional<std::size_t> ReadLineNumber(std::string_view text)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

std::optional<double> ReadDegrees(std::string_view text)
{
    text = TrimBlanks(text);
    double value = 0;
    // from_chars reads "." whatever the locale; a leading "+" it does not take.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t comma; (comma = text.find(',')) != std::string_view::npos;) {
        parts.push_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    parts.push_back(text);
    return parts;
}

// The batch command's words for a file it cannot edit: its own for a missing one and for one
// the system refused, the document's for the others ("not an ordinary file", "too large").
std::string ReadFailureText(const Failure& failure)
{
    if (failure.kind == FailureKind::Missing)
        return "no such file";
    return failure.osError != 0 ? std::string("cannot be read") : failure.detail;
}

// The line of a camera named by --delete or --move: its identity, or the failure line written.
std::optional<LineId> CameraLine(CliContext& context, const CameraFileDocument& doc,
                                 const std::string& path, const std::string& lineText, int& status)
{
    const std::optional<std::size_t> number = ReadLineNumber(lineText);
    if (!number) {
        status = UsageError(context.err, "LINE is a line number from 1, not '" + lineText + "'");
        return std::nullopt;
    }
    if (*number > doc.LineCount()) {
        status = Fail(context, path + ": there is no line " + lineText + " (the file has " +
                                   std::to_string(doc.LineCount()) + " lines)");
        return std::nullopt;
    }
    if (!CameraPartsOfLine(doc.TextAt(*number - 1))) {
        status = Fail(context, path + ": line " + lineText + " holds no camera");
        return std::nullopt;
    }
    return doc.IdAt(*number - 1);
}

// What the command line asks of an edit, checked before the file is read.
struct EditCommand
{
    std::string path;
    bool move = false;
};

// The edit made of the options, on the file as read, and what it did in words.
struct PlannedEdit
{
    LineEdit edit;
    std::string done;
};

// Parse: the file and the one action, checked. Nullopt after the usage error, which it has
// reported.
std::optional<EditCommand> ParseEdit(CliContext& context)
{
    const CliArguments& arguments = context.arguments;
    const std::vector<std::string>& operands = arguments.operands;
    const int actions = int{arguments.IsSet(CliOption::Add)} +
                        int{arguments.IsSet(CliOption::Delete)} +
                        int{arguments.IsSet(CliOption::Move)};
    if (operands.empty() || actions != 1) {
        UsageError(context.err, "edit takes FILE and one of --add LON,LAT,NAME[,DIRTYPE,"
                                "DIRECTION], --delete LINE, --move LINE LON,LAT");
        return std::nullopt;
    }
    EditCommand command{operands[0], arguments.IsSet(CliOption::Move)};
    if (operands.size() != (command.move ? 2u : 1u)) {
        UsageError(context.err, command.move ? "--move LINE takes the place LON,LAT after FILE"
                                             : "edit takes one FILE");
        return std::nullopt;
    }
    if (GetUserFlag(context.store, kSettingDemoMode)) {
        UsageError(context.err, "edit is not available in demonstration mode (use --normal)");
        return std::nullopt;
    }
    return command;
}

// The edit the options ask for, on the file as read: its values checked, its line found.
// Nullopt after the line that says why, with the exit status in status.
std::optional<PlannedEdit> PlanEdit(CliContext& context, const EditCommand& command,
                                    CameraFileDocument& doc, int& status)
{
    const CliArguments& arguments = context.arguments;
    const std::string& path = command.path;
    const SourceStructure structure = context.state.settings->SourceStructure();
    const auto usage = [&](std::string_view reason) {
        status = UsageError(context.err, reason);
        return std::nullopt;
    };
    if (const std::optional<std::string> add = arguments.Value(CliOption::Add)) {
        const std::vector<std::string_view> parts = SplitAtCommas(*add);
        if (parts.size() != 3 && parts.size() != 5)
            return usage("--add takes LON,LAT,NAME or LON,LAT,NAME,DIRTYPE,DIRECTION");
        const std::optional<double> lon = ReadDegrees(parts[0]);
        const std::optional<double> lat = ReadDegrees(parts[1]);
        if (!lon || !lat || !IsEditablePlace(*lon, *lat))
            return usage("--add: '" + std::string(parts[0]) + "," + std::string(parts[1]) +
                         "' is no place a camera can be (longitude within +-180, latitude "
                         "within +-90 and not 0)");
        EditedCamera camera{*lon, *lat, std::string(parts[2]), "0", "0"};
        if (parts.size() == 5) {
            camera.dirType = TrimBlanks(parts[3]);
            camera.direction = TrimBlanks(parts[4]);
            if (!IsDirectionFieldText(camera.dirType) || !IsDirectionFieldText(camera.direction))
                return usage("--add: DIRTYPE and DIRECTION are whole numbers");
        }
        const LineId after = doc.LineCount() == 0 ? kNoLine : doc.IdAt(doc.LineCount() - 1);
        return PlannedEdit{
            LineEdit::Insert(doc.NewLineId(), after, CameraRecordText(camera, structure)),
            "added line " + std::to_string(doc.LineCount() + 1)};
    }
    if (const std::optional<std::string> line = arguments.Value(CliOption::Delete)) {
        const std::optional<LineId> id = CameraLine(context, doc, path, *line, status);
        if (!id)
            return std::nullopt;
        return PlannedEdit{LineEdit::Delete(*id), "deleted line " + *line};
    }
    const std::string number = arguments.Value(CliOption::Move).value_or("");
    const std::string& place = arguments.operands[1];
    const std::vector<std::string_view> parts = SplitAtCommas(place);
    const std::optional<double> lon = parts.size() == 2 ? ReadDegrees(parts[0]) : std::nullopt;
    const std::optional<double> lat = parts.size() == 2 ? ReadDegrees(parts[1]) : std::nullopt;
    if (!lon || !lat || !IsEditablePlace(*lon, *lat))
        return usage("--move: '" + place +
                     "' is no place LON,LAT a camera can be (longitude within +-180, latitude "
                     "within +-90 and not 0)");
    const std::optional<LineId> id = CameraLine(context, doc, path, number, status);
    if (!id)
        return std::nullopt;
    return PlannedEdit{
        LineEdit::Change(*id, *WithCoordinates(doc.TextAt(*doc.IndexOf(*id)), *lon, *lat)),
        "moved line " + number + " to " + FormatCoordinate(*lon) + "," + FormatCoordinate(*lat)};
}

// Run: the edit applied and the file written back. kExitOk, or the failure line's status.
int ApplyEdit(CliContext& context, const std::string& path, CameraFileDocument& doc,
              const LineEdit& edit)
{
    if (!doc.Apply(edit))
        return Fail(context, path + ": the edit could not be applied");
    // Scripts edit often: the old versions do not go to the trash.
    const SaveOutcome saved = doc.Save(path, nullptr);
    if (saved.kind == SaveOutcome::Kind::ChangedOnDisk)
        return Fail(context, path + ": changed by another program while it was edited; "
                                    "nothing written");
    if (saved.kind == SaveOutcome::Kind::WriteFailed)
        return Fail(context, path + ": cannot be written; the file is as it was");
    return kExitOk;
}

} // namespace

int RunEdit(CliContext& context)
{
    const std::optional<EditCommand> command = ParseEdit(context);
    if (!command)
        return kExitUsage;
    const std::string& path = command->path;
    CameraFileDocument doc;
    const Status read = doc.Read(path);
    const bool create = read.Is(FailureKind::Missing) && context.arguments.IsSet(CliOption::Add);
    if (!read && !create)
        return Fail(context, path + ": " + ReadFailureText(read.Error()));
    if (create)
        doc = CameraFileDocument::NewCameraFile(context.state.settings->SourceStructure());

    int status = kExitOk;
    const std::optional<PlannedEdit> planned = PlanEdit(context, *command, doc, status);
    if (!planned)
        return status;
    if (const int applied = ApplyEdit(context, path, doc, planned->edit); applied != kExitOk)
        return applied;
    // Print, then JSON.
    context.report << path << ": " << planned->done << "\n";
    const QJsonObject results{{"command", "edit"},
                              {"verdict", "done"},
                              {"file", JsonText(path)},
                              {"done", QString::fromStdString(planned->done)}};
    return WriteJsonResults(context, results) ? kExitOk : kExitFailed;
}

} // namespace rq::cli
