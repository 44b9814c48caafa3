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
    CliImportObserver(InterruptGuard& interrupt, TerminalProgress& progress,
                      std::int64_t sourceFiles, bool text)
        : m_interrupt(interrupt), m_progress(progress), m_sourceFiles(sourceFiles),
          m_cameras(text ? 0 : -1)
    {
    }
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
        ++m_done;
        Show();
    }

private:
    void Show() { m_progress.Show(ProgressText("import", m_done, m_sourceFiles, m_cameras)); }

    InterruptGuard& m_interrupt;
    TerminalProgress& m_progress;
    std::int64_t m_sourceFiles;
    std::int64_t m_cameras;
    std::int64_t m_done = 0;
    std::int64_t m_written = 0;
};

bool IsReadableFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), R_OK) == 0;
}

// Copies standard input into a file, stopping early at a stop signal. False when it could not.
bool CopyInput(std::istream& in, const std::string& path)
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
    return out.Close();
}

// The named files checked before anything is deleted: readable, at most one "-", and no two
// OV2 files that would make the same camera file. Nullopt after the line that says why,
// with the exit status in status.
std::optional<std::vector<std::string>> CheckSourceFiles(CliContext& context,
                                                         const std::vector<std::string>& files,
                                                         ImportSourceKind kind, int& status)
{
    std::vector<std::string> targets;
    bool stdinTaken = false;
    for (const std::string& file : files) {
        if (file == "-") {
            if (stdinTaken) {
                status = UsageError(context.err, "import reads standard input ('-') only once");
                return std::nullopt;
            }
            stdinTaken = true;
        } else if (!IsReadableFile(file)) {
            status = Fail(context, "cannot read " + file + "; nothing was imported");
            return std::nullopt;
        }
        if (kind != ImportSourceKind::Ov2)
            continue;
        const std::string target =
            Ov2TargetName(file == "-" ? std::string(kStdinName) + ".ov2" : BaseName(file));
        for (const std::string& other : targets) {
            if (EqualsIgnoringCase(other, target)) {
                status =
                    UsageError(context.err, "two of the files would both become asc/" + target);
                return std::nullopt;
            }
        }
        targets.push_back(target);
    }
    return files;
}

} // namespace

int RunImport(CliContext& context)
{
    const std::vector<std::string>& operands = context.arguments.operands;
    if (operands.empty() ||
        (!EqualsIgnoringCase(operands[0], "ov2") && !EqualsIgnoringCase(operands[0], "txt")))
        return UsageError(context.err, "import takes ov2 or txt, then the files to convert "
                                       "(none: those of the import folder)");
    if (GetUserFlag(context.store, kSettingDemoMode))
        return UsageError(context.err, "import is not available in demonstration mode "
                                       "(use --normal)");
    const ImportSourceKind kind =
        EqualsIgnoringCase(operands[0], "ov2") ? ImportSourceKind::Ov2 : ImportSourceKind::Text;
    const std::vector<std::string> named(operands.begin() + 1, operands.end());
    int status = kExitOk;
    std::optional<std::vector<std::string>> sources;
    if (!named.empty()) {
        sources = CheckSourceFiles(context, named, kind, status);
        if (!sources)
            return status;
    }
    const std::string sourceFolder = ImportSourceFolder(context.state, kind);
    const std::string target = ImportTargetFolder(context.state);

    TerminalProgress progress(context.err, context.progress);
    const std::int64_t sourceCount =
        sources ? static_cast<std::int64_t>(sources->size())
                : CountFolderFiles(sourceFolder, ImportSourceExtension(kind));
    InterruptGuard interrupt;
    CliImportObserver observer(interrupt, progress, sourceCount, kind == ImportSourceKind::Text);
    ImportRun run(context.state, observer,
                  context.arguments.IsSet(CliOption::NoTrash) ? nullptr : context.streams.trash);
    ImportVerdict verdict = ImportVerdict::Incomplete;
    std::optional<PrivateFolder> inputFolder; // for standard input only
    bool inputRead = true;
    {
        if (sources) {
            for (std::string& file : *sources) {
                if (file != "-")
                    continue;
                inputFolder.emplace();
                file = inputFolder->Path() + "/" + kStdinName +
                       std::string(ImportSourceExtension(kind));
                inputRead = !inputFolder->Path().empty() && CopyInput(context.streams.in, file);
            }
            run.SetSourceFiles(*sources);
        }
        if (inputRead && InterruptSignals::Caught() == 0)
            verdict = run.Run(kind);
    }
    progress.Clear();
    const bool interrupted = InterruptSignals::Caught() != 0;
    if (!inputRead && !interrupted)
        return Fail(context, "cannot read standard input; nothing was imported");
    // The files the trash does not take are deleted: each is named for whoever looks for it.
    for (const TargetEmptying::File& file : run.Emptying().deleted)
        context.err << "radarquill-cli: deleted, not moved to the trash (" << file.reason
                    << "): " << JoinPath(target, file.name) << "\n";
    if (verdict == ImportVerdict::TargetNotEmptied && run.Emptying().kept) {
        WritePassReport(context, run.Report());
        return Fail(context,
                    "the trash did not take " + JoinPath(target, run.Emptying().kept->name) + " (" +
                        run.Emptying().kept->reason + "); it and the files after it stay in " +
                        target + ", nothing was imported (--no-trash deletes them instead)");
    }
    if (verdict == ImportVerdict::TargetNotEmptied) {
        return Fail(context,
                    "the target folder " + target +
                        (FolderExists(target) ? " could not be emptied" : " does not exist") +
                        "; nothing was imported");
    }

    const std::string files = DecodeForDisplay(context.names.LabelNumberOfFiles());
    const std::int32_t targetFiles = CountFolderFiles(target, ".asc");
    context.report << DecodeForDisplay(context.names.LabelSourceFolder()) << "  "
                   << (sources ? std::string("(files given)") : ImportSourcePattern(kind)) << "  "
                   << CountText(sourceCount, files) << "\n";
    context.report << DecodeForDisplay(context.names.LabelTargetFolder()) << "  "
                   << ImportTargetPattern() << "  " << CountText(targetFiles, files) << "\n";
    // What the emptying took away can be had back from the trash.
    if (context.streams.trash && !context.arguments.IsSet(CliOption::NoTrash))
        context.report << "Moved to the trash  " << CountText(run.TrashedFiles(), files) << "\n";
    if (kind == ImportSourceKind::Text) {
        context.report << CountText(run.Text().CamerasRead(),
                                    DecodeForDisplay(context.names.LabelNumberOfCameras()))
                       << "\n";
    }

    // Why a run is incomplete, for the log of whoever runs the batch.
    if (run.SourceUnreadable())
        context.err << "radarquill-cli: the source folder " << sourceFolder
                    << " cannot be read; nothing was removed or imported\n";
    if (!run.UnreadableSource().empty())
        context.err << "radarquill-cli: cannot read " << run.UnreadableSource()
                    << "; nothing was removed or imported\n";
    if (interrupted)
        context.err << "radarquill-cli: the import was interrupted; the files written so far "
                       "are complete\n";
    if (run.FailedOv2Files() > 0)
        context.err << "radarquill-cli: " << run.FailedOv2Files()
                    << " OV2 file(s) could not be converted\n";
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

    const bool finished = verdict == ImportVerdict::Finished && !interrupted;
    context.report << (finished ? "Finished" : "Incomplete") << "\n";

    QJsonArray sourceList;
    if (sources) {
        for (const std::string& file : named)
            sourceList.append(JsonText(file));
    } else {
        for (const std::string& name : SourceFileNames(sourceFolder, ImportSourceExtension(kind)))
            sourceList.append(JsonText(JoinPath(sourceFolder, name)));
    }
    QJsonArray deletedList;
    for (const TargetEmptying::File& file : run.Emptying().deleted)
        deletedList.append(JsonText(JoinPath(target, file.name)));
    QJsonObject json{
        {"command", "import"},
        {"source", kind == ImportSourceKind::Ov2 ? "ov2" : "txt"},
        {"sourceFolder",
         sources ? QJsonValue(QJsonValue::Null) : QJsonValue(JsonText(sourceFolder))},
        {"sourceFiles", sourceList},
        {"targetFolder", JsonText(target)},
        {"targetFiles", targetFiles},
        {"failedFiles", run.FailedOv2Files() + run.Text().FailedFiles()},
        {"trashedFiles", run.Emptying().trashed},
        {"deletedFiles", deletedList},
        {"verdict", interrupted ? "interrupted"
                    : finished  ? "finished"
                                : "incomplete"},
    };
    if (kind == ImportSourceKind::Text) {
        QJsonArray types;
        for (int type = 1; type <= 5; ++type) {
            std::set<std::string> made;
            for (const std::string& speed : run.Text().SpeedList(type)) {
                const std::string name = TextConversion::OutputFileName(type, speed);
                if (FileExists(JoinPath(target, name)))
                    made.insert(name);
            }
            QJsonObject entry = JsonType(type);
            entry["cameras"] = static_cast<qint64>(run.Text().RecordCount(type));
            entry["files"] = static_cast<qint64>(made.size());
            types.append(entry);
        }
        json["types"] = types;
        json["camerasRead"] = run.Text().CamerasRead();
        json["skippedRecords"] = run.Text().SkippedRecords();
    }
    AddPassReport(json, run.Report());
    const bool reportWritten = WritePassReport(context, run.Report());
    const bool jsonWritten = WriteJsonResults(context, json);
    if (interrupted)
        return kExitInterrupted;
    return finished && jsonWritten && reportWritten ? kExitOk : kExitFailed;
}

} // namespace rq::cli
