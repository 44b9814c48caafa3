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
#include "import/Ov2Conversion.h"
#include "localisation/TextDecoding.h"
#include "localisation/captions/ImportCaptions.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include <unistd.h>

namespace rq::cli {

// What a camera file made from standard input is called: asc/stdin.asc.
constexpr const char* kStdinName = "stdin";

namespace {

// Hands a stop signal to the run and draws the progress line: source files done of all, and
// the cameras read so far by a text import.
class CliImportObserver : public IImportObserver
{
public:
    // The camera count starts at 0 for a text import and at -1 for an OV2 one. The negative value
    // keeps UpdateImportStatus from drawing its writing stage until ShowCameraCount supplies a
    // count.
    CliImportObserver(InterruptGuard& interrupt, TerminalProgress& progress,
                      std::int64_t sourceFiles, bool text)
        : m_interrupt(interrupt), m_progress(progress), m_sourceFiles(sourceFiles),
          m_cameras(text ? 0 : -1)
    {
    }
    // Asks the guard rather than InterruptSignals directly, because the guard's test pause counts
    // calls to Requested().
    bool CancelRequested() override { return m_interrupt.Requested(); }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        // A text import refreshes after each file it writes, once all sources are read.
        if (mode == ImportStatusMode::Refresh && m_cameras >= 0 && m_done >= m_sourceFiles)
            m_progress.Show(ProgressText("import, writing", ++m_written, -1, m_cameras));
    }
    void ShowCameraCount(std::int32_t camerasRead) override
    {
        m_cameras = camerasRead;
        Show();
    }
    void TargetEmptied() override { Show(); }
    void SourceFileDone() override
    {
        // Counted before drawing, so the line includes the file just finished. UpdateImportStatus
        // compares this count with the total to tell reading from writing.
        ++m_done;
        Show();
    }

private:
    void Show() { m_progress.Show(ProgressText("import", m_done, m_sourceFiles, m_cameras)); }

    // Both are held by reference, so they must outlive the observer; RunImport declares them
    // before it.
    InterruptGuard& m_interrupt;
    TerminalProgress& m_progress;
    std::int64_t m_sourceFiles;
    std::int64_t m_cameras;
    std::int64_t m_done = 0;
    std::int64_t m_written = 0;
};

// The error_code overload turns a failed lookup into false instead of an exception. Folders and
// named pipes are refused even when they may be read, while a symbolic link is judged by what it
// points to.
bool IsReadableFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), R_OK) == 0;
}

// The named files checked before anything is deleted: readable, at most one "-", and no two
// OV2 files that would make the same camera file. False after the line that says why, with
// the exit status in status.
bool CheckSourceFiles(CliContext& context, const std::vector<std::string>& files,
                      ImportSourceKind kind, int& status)
{
    // The camera file names the sources before this one would produce. It stays empty for a text
    // import, which leaves the loop body before the name test.
    std::vector<std::string> targets;
    bool stdinTaken = false;
    for (const std::string& file : files) {
        if (file == "-") {
            if (stdinTaken) {
                status = UsageError(context.err, "import reads standard input ('-') only once");
                return false;
            }
            stdinTaken = true;
        } else if (!IsReadableFile(file)) {
            status = Fail(context, "cannot read " + file + "; nothing was imported");
            return false;
        }
        // Text sources need no name test: their output files are named by camera type and speed,
        // not by the source, so the same text file may even be named twice.
        if (kind != ImportSourceKind::Ov2)
            continue;
        // The folder part is dropped, so a/north.ov2 and b/north.ov2 collide. Standard input is
        // tested under the name RunImportCommand gives its copy, so "-" together with x/stdin.ov2
        // is refused as well.
        const std::string target =
            Ov2TargetName(file == "-" ? std::string(kStdinName) + ".ov2" : BaseName(file));
        for (const std::string& other : targets) {
            // Case is ignored, so names that differ in case alone count as one target and neither
            // output can overwrite the other on a file system that folds case.
            if (EqualsIgnoringCase(other, target)) {
                status =
                    UsageError(context.err, "two of the files would both become asc/" + target);
                return false;
            }
        }
        targets.push_back(target);
    }
    return true;
}

// What the command line asks of an import, checked before anything is deleted.
struct ImportCommand
{
    ImportSourceKind kind = ImportSourceKind::Ov2;
    // The files named after ov2 or txt, as given; empty for those of the import folder.
    std::vector<std::string> named;
    // Filled in even when files are named; the report and the JSON then show the named files
    // instead.
    std::string sourceFolder;
    std::string target;
    // The number of named files, "-" included, or else the matching files in the import folder. It
    // is the total of the progress line and the count in the report.
    std::int64_t sourceCount = 0;
    // What the command line asks for; the trash is used when the context also provides one.
    bool trash = true;
};

// How the run went, beside what the run itself holds.
struct ImportOutcome
{
    // Stays Incomplete when the run is not started, after a failed read of standard input or an
    // early stop signal.
    ImportVerdict verdict = ImportVerdict::Incomplete;
    bool inputRead = true;
    bool interrupted = false;
    std::int32_t targetFiles = 0;

    // A stop signal overrides the verdict: a run that reports Finished still counts as unfinished
    // if one was caught by the time it returned.
    bool Finished() const { return verdict == ImportVerdict::Finished && !interrupted; }
};

// Parse: the source kind and the files, checked. Nullopt after the line that says why, with
// the exit status in status.
std::optional<ImportCommand> ParseImport(CliContext& context, int& status)
{
    const std::vector<std::string>& operands = context.arguments.operands;
    // The empty test comes first because operands[0] exists only after it, as does the begin() + 1
    // used for the file list below.
    if (operands.empty() ||
        (!EqualsIgnoringCase(operands[0], "ov2") && !EqualsIgnoringCase(operands[0], "txt"))) {
        status = UsageError(context.err, "import takes ov2 or txt, then the files to convert "
                                         "(none: those of the import folder)");
        return std::nullopt;
    }
    if (GetUserFlag(context.store, kSettingDemoMode)) {
        status = UsageError(context.err, "import is not available in demonstration mode "
                                         "(use --normal)");
        return std::nullopt;
    }
    ImportCommand command;
    command.kind =
        EqualsIgnoringCase(operands[0], "ov2") ? ImportSourceKind::Ov2 : ImportSourceKind::Text;
    command.named.assign(operands.begin() + 1, operands.end());
    if (!command.named.empty() && !CheckSourceFiles(context, command.named, command.kind, status))
        return std::nullopt;
    command.sourceFolder = ImportSourceFolder(context.state, command.kind);
    command.target = ImportTargetFolder(context.state);
    // Taken before the run, since the observer needs the total from its first line. For "ov2 a.ov2
    // -" it is 2.
    command.sourceCount =
        !command.named.empty()
            ? static_cast<std::int64_t>(command.named.size())
            : CountFolderFiles(command.sourceFolder, ImportSourceExtension(command.kind));
    command.trash = !context.arguments.IsSet(CliOption::NoTrash);
    return command;
}

// Run: standard input copied into a private file when it is one of the sources, then the run.
ImportOutcome RunImportCommand(CliContext& context, const ImportCommand& command, ImportRun& run)
{
    ImportOutcome outcome;
    // Declared outside the branch so that the folder object lives until the run has read the copy
    // inside it.
    std::optional<PrivateFolder> inputFolder; // for standard input only
    if (!command.named.empty()) {
        // A copy is rewritten, so command.named keeps "-" for the JSON list instead of a temporary
        // path.
        std::vector<std::string> sources = command.named;
        for (std::string& file : sources) {
            if (file != "-")
                continue;
            // CheckSourceFiles lets one "-" through. A second emplace would destroy the first
            // folder while its path was still in the list.
            inputFolder.emplace();
            file = inputFolder->Path() + "/" + kStdinName +
                   std::string(ImportSourceExtension(command.kind));
            // An empty path means there is no private folder. Testing it first stops the copy from
            // being written to the file system root, as /stdin.ov2.
            outcome.inputRead =
                !inputFolder->Path().empty() &&
                CopyStandardInput(context.streams.in, context.streams.inDescriptor, file);
        }
        run.SetSourceFiles(std::move(sources));
    }
    // Run empties the target folder, so it is not entered without complete input or after a stop
    // signal; the existing camera files then stay as they are.
    if (outcome.inputRead && InterruptSignals::Caught() == 0)
        outcome.verdict = run.Run(command.kind);
    // Read after the run to include a signal caught during it. A stop while standard input is
    // being copied gives inputRead false and interrupted true, which ImportRefusal passes on, so
    // RunImport ends with the interrupted status.
    outcome.interrupted = InterruptSignals::Caught() != 0;
    // Counts what the folder holds now, whether or not this run wrote it.
    outcome.targetFiles = CountFolderFiles(command.target, ".asc");
    return outcome;
}

// The failures that import nothing: kExitOk when the run got as far as converting.
int ImportRefusal(CliContext& context, const ImportCommand& command, const ImportRun& run,
                  const ImportOutcome& outcome)
{
    // A copy cut short by a stop signal is left out here, because it is reported as an
    // interruption and not as a read failure.
    if (!outcome.inputRead && !outcome.interrupted)
        return Fail(context, "cannot read standard input; nothing was imported");
    // The files the trash does not take are deleted: each is named for whoever looks for it.
    for (const TargetEmptying::File& file : run.Emptying().deleted)
        context.err << "radarquill-cli: deleted, not moved to the trash (" << file.reason
                    << "): " << JoinPath(command.target, file.name) << "\n";
    // Tested before the general case below, which has the same verdict but no file to name. The
    // pass report is written here because RunImport returns on a refusal before reaching its own
    // call.
    if (outcome.verdict == ImportVerdict::TargetNotEmptied && run.Emptying().kept) {
        WritePassReport(context, run.Report());
        return Fail(context, "the trash did not take " +
                                 JoinPath(command.target, run.Emptying().kept->name) + " (" +
                                 run.Emptying().kept->reason +
                                 "); it and the files after it stay in " + command.target +
                                 ", nothing was imported (--no-trash deletes them instead)");
    }
    // The verdict does not tell a missing folder from one that resisted emptying, so the folder is
    // looked up now to choose the wording.
    if (outcome.verdict == ImportVerdict::TargetNotEmptied) {
        return Fail(context, "the target folder " + command.target +
                                 (FolderExists(command.target) ? " could not be emptied"
                                                               : " does not exist") +
                                 "; nothing was imported");
    }
    // Not a sign of success: interrupted and incomplete runs also get here, and RunImport settles
    // their exit status after the full report.
    return kExitOk;
}

// Print: the folders and counts for people, and why a run is incomplete for the log.
void PrintImport(CliContext& context, const ImportCommand& command, const ImportRun& run,
                 const ImportOutcome& outcome)
{
    const std::string files =
        DecodeForDisplay(context.names.Caption(import_caption::kLabelNumberOfFiles));
    context.report << DecodeForDisplay(context.names.Caption(import_caption::kLabelSourceFolder))
                   << "  "
                   << (!command.named.empty() ? std::string("(files given)")
                                              : ImportSourcePattern(command.kind))
                   << "  " << CountText(command.sourceCount, files) << "\n";
    context.report << DecodeForDisplay(context.names.Caption(import_caption::kLabelTargetFolder))
                   << "  " << ImportTargetPattern() << "  " << CountText(outcome.targetFiles, files)
                   << "\n";
    // What the emptying took away can be had back from the trash.
    if (context.streams.trash && command.trash)
        context.report << "Moved to the trash  " << CountText(run.TrashedFiles(), files) << "\n";
    if (command.kind == ImportSourceKind::Text) {
        context.report << CountText(run.Text().CamerasRead(),
                                    DecodeForDisplay(context.names.Caption(
                                        import_caption::kLabelNumberOfCameras)))
                       << "\n";
    }

    if (run.SourceUnreadable())
        context.err << "radarquill-cli: the source folder " << command.sourceFolder
                    << " cannot be read; nothing was removed or imported\n";
    if (!run.UnreadableSource().empty())
        context.err << "radarquill-cli: cannot read " << run.UnreadableSource()
                    << "; nothing was removed or imported\n";
    if (outcome.interrupted)
        context.err << "radarquill-cli: the import was interrupted; the files written so far "
                       "are complete\n";
    if (run.FailedOv2Files() > 0)
        context.err << "radarquill-cli: " << run.FailedOv2Files()
                    << " OV2 file(s) could not be converted\n";
    // The skipped total includes the carriage return lines, which get their own message below.
    // With 7 skipped and 2 of those, this line says 5.
    if (const auto types = run.Text().SkippedRecords() - run.Text().CarriageReturnRecords();
        types > 0)
        context.err << "radarquill-cli: " << types
                    << " line(s) with a camera type other than 1 to 5 skipped\n";
    if (run.Text().CarriageReturnRecords() > 0)
        context.err << "radarquill-cli: " << run.Text().CarriageReturnRecords()
                    << " line(s) with a carriage return inside a field skipped\n";
    if (run.Text().FailedFiles() > 0)
        context.err << "radarquill-cli: " << run.Text().FailedFiles()
                    << " file(s) could not be read or written, or held no readable line\n";
    context.report << (outcome.Finished() ? "Finished" : "Incomplete") << "\n";
}

// JSON: the same results for a program.
QJsonObject ImportJson(const ImportCommand& command, const ImportRun& run,
                       const ImportOutcome& outcome)
{
    QJsonArray sourceList;
    if (!command.named.empty()) {
        for (const std::string& file : command.named)
            sourceList.append(JsonText(file));
    } else {
        // The folder is listed afresh after the run, whereas sourceCount was taken before it.
        for (const std::string& name :
             SourceFileNames(command.sourceFolder, ImportSourceExtension(command.kind)))
            sourceList.append(JsonText(JoinPath(command.sourceFolder, name)));
    }
    QJsonArray deletedList;
    for (const TargetEmptying::File& file : run.Emptying().deleted)
        deletedList.append(JsonText(JoinPath(command.target, file.name)));
    // The verdict tests interrupted first, since Finished() is false for an interrupted run too
    // and would turn it into "incomplete". The source folder is null when files were named.
    QJsonObject json{
        {"command", "import"},
        {"source", command.kind == ImportSourceKind::Ov2 ? "ov2" : "txt"},
        {"sourceFolder", !command.named.empty() ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(JsonText(command.sourceFolder))},
        {"sourceFiles", sourceList},
        {"targetFolder", JsonText(command.target)},
        {"targetFiles", outcome.targetFiles},
        {"failedFiles", run.FailedOv2Files() + run.Text().FailedFiles()},
        {"trashedFiles", run.Emptying().trashed},
        {"deletedFiles", deletedList},
        {"verdict", outcome.interrupted  ? "interrupted"
                    : outcome.Finished() ? "finished"
                                         : "incomplete"},
    };
    if (command.kind == ImportSourceKind::Text) {
        QJsonArray types;
        for (int type = 1; type <= 5; ++type) {
            // A set, because several speeds may lead to one file name. Each name counts once, and
            // only if the file is in the target folder: three speeds giving two names, one of them
            // on disk, make "files" 1.
            std::set<std::string> made;
            for (const std::string& speed : run.Text().SpeedList(type)) {
                const std::string name = TextConversion::OutputFileName(type, speed);
                if (FileExists(JoinPath(command.target, name)))
                    made.insert(name);
            }
            QJsonObject entry = JsonType(type);
            entry["cameras"] = static_cast<qint64>(run.Text().RecordCount(type));
            // QJsonValue has no constructor for size_t, so the count is converted to qint64.
            entry["files"] = static_cast<qint64>(made.size());
            types.append(entry);
        }
        json["types"] = types;
        json["camerasRead"] = run.Text().CamerasRead();
        json["skippedRecords"] = run.Text().SkippedRecords();
    }
    AddPassReport(json, run.Report());
    return json;
}

} // namespace

// Parses and checks first, so a bad command line touches nothing, then runs the import and reports
// it. A refusal returns early without the summary or the JSON; an interrupted or incomplete run
// still gets both.
int RunImport(CliContext& context)
{
    int status = kExitOk;
    const std::optional<ImportCommand> command = ParseImport(context, status);
    if (!command)
        return status;

    TerminalProgress progress(context.err, context.progress);
    InterruptGuard interrupt;
    CliImportObserver observer(interrupt, progress, command->sourceCount,
                               command->kind == ImportSourceKind::Text);
    // A null trash makes the run delete the old camera files instead of moving them, which is what
    // --no-trash asks for.
    ImportRun run(context.state, observer, command->trash ? context.streams.trash : nullptr);
    const ImportOutcome outcome = RunImportCommand(context, *command, run);
    // The progress line shares the error stream, so it is cleared before any message is written
    // there.
    progress.Clear();
    if (const int refused = ImportRefusal(context, *command, run, outcome); refused != kExitOk)
        return refused;

    PrintImport(context, *command, run, outcome);
    // Both results are stored before they are tested, so a failed report does not keep the JSON
    // from being written.
    const bool reportWritten = WritePassReport(context, run.Report());
    const bool jsonWritten = WriteJsonResults(context, ImportJson(*command, run, outcome));
    // Comes before the general result, so a stop keeps its own exit status even if writing the
    // report or the JSON failed.
    if (outcome.interrupted)
        return kExitInterrupted;
    return outcome.Finished() && jsonWritten && reportWritten ? kExitOk : kExitFailed;
}

} // namespace rq::cli
