// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportRun.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "import/Ov2Conversion.h"
#include "platform/FileServices.h"

namespace rq {

std::string ImportSourceFolder(const AppState& state, ImportSourceKind kind)
{
    return kind == ImportSourceKind::Ov2 ? ImportOv2Folder(state) : ImportTxtFolder(state);
}

std::string_view ImportSourceExtension(ImportSourceKind kind)
{
    return kind == ImportSourceKind::Ov2 ? ".ov2" : ".txt";
}

std::string ImportSourcePattern(ImportSourceKind kind)
{
    return kind == ImportSourceKind::Ov2 ? "./import/ov2/*.ov2" : "./import/txt/*.txt";
}

std::string ImportTargetPattern()
{
    return "./asc/*.asc";
}

std::string CountText(std::int64_t count, std::string_view captionWord)
{
    std::string text = std::to_string(count);
    text += ' ';
    text += captionWord;
    text += "(s)";
    return text;
}

namespace {

// The run's own copy of what it reads of the state, so that it can run on a thread of its own
// while the window goes on with the state.
AppState FoldersAndSettings(const AppState& state)
{
    AppState copy;
    copy.programFolder = state.programFolder;
    copy.dataFolder = state.dataFolder;
    copy.pathSuffix = state.pathSuffix;
    copy.settings = state.settings;
    return copy;
}

} // namespace

ImportRun::ImportRun(const AppState& state, IImportObserver& observer, ITrash* trash)
    : m_state(FoldersAndSettings(state)), m_observer(observer), m_trash(trash),
      m_text(std::make_unique<TextConversion>(state, observer))
{
}

ImportRun::~ImportRun() = default;

ImportVerdict ImportRun::Run(ImportSourceKind kind)
{
    m_kind = kind;
    // Emptying the target for sources that cannot be read would lose every camera file.
    if (!m_sourceFiles && !SourceFolderReadable(ImportSourceFolder(m_state, kind))) {
        m_sourceUnreadable = true;
        m_observer.UpdateImportStatus(ImportStatusMode::Incomplete);
        return ImportVerdict::Incomplete;
    }
    // So is emptying it for one source file that cannot be opened.
    std::vector<std::string> sources;
    if (m_sourceFiles) {
        sources = *m_sourceFiles;
    } else {
        const std::string folder = ImportSourceFolder(m_state, kind);
        for (const std::string& name : SourceFileNames(folder, ImportSourceExtension(kind)))
            sources.push_back(JoinPath(folder, name));
    }
    if (auto unreadable = FirstUnreadableFile(sources)) {
        m_unreadableSource = std::move(*unreadable);
        m_observer.UpdateImportStatus(ImportStatusMode::Incomplete);
        return ImportVerdict::Incomplete;
    }
    m_emptying = EmptyTargetFolder(ImportTargetFolder(m_state), m_trash);
    // What the trash did not take is named where the user looks for what the run passed over.
    for (const TargetEmptying::File& file : m_emptying.deleted)
        m_report.Add(JoinPath(ImportTargetFolder(m_state), file.name), 0,
                     "deleted, not trashed: " + file.reason, {});
    if (m_emptying.kept)
        m_report.Add(JoinPath(ImportTargetFolder(m_state), m_emptying.kept->name), 0,
                     "kept, the trash failed: " + m_emptying.kept->reason, {});
    if (!m_emptying.emptied) {
        m_filesModified = m_emptying.trashed > 0 || !m_emptying.deleted.empty();
        return ImportVerdict::TargetNotEmptied;
    }
    m_filesModified = true;
    m_observer.UpdateImportStatus(ImportStatusMode::Ready);
    m_observer.TargetEmptied();

    bool complete = false;
    if (kind == ImportSourceKind::Ov2) {
        const bool converted =
            m_sourceFiles
                ? ConvertOv2FileList(*m_sourceFiles, ImportTargetFolder(m_state),
                                     m_state.settings->SourceStructure(), m_observer,
                                     &m_failedOv2Files, nullptr, &m_ov2Report)
                : ConvertOv2Files(m_state, m_observer, &m_failedOv2Files, nullptr, &m_ov2Report);
        complete = converted && !m_observer.CancelRequested();
    } else {
        if (!m_observer.CancelRequested()) {
            if (m_sourceFiles)
                m_text->ReadTextSources(*m_sourceFiles);
            else
                m_text->ReadTextSources();
        }
        if (!m_observer.CancelRequested())
            m_observer.UpdateImportStatus(ImportStatusMode::Ready);
        if (!m_observer.CancelRequested())
            m_text->CollectSpeeds();
        if (!m_observer.CancelRequested())
            m_text->WriteTypeFiles();
        // Unreadable sources and unwritable outputs lost cameras too: not a finished import.
        complete = m_text->SkippedRecords() == 0 && m_text->FailedFiles() == 0 &&
                   !m_observer.CancelRequested();
    }
    const ImportVerdict verdict = complete ? ImportVerdict::Finished : ImportVerdict::Incomplete;
    m_report.Append(m_kind == ImportSourceKind::Ov2 ? m_ov2Report : m_text->Report());
    m_reportJoined = true;
    m_observer.UpdateImportStatus(complete ? ImportStatusMode::Finished
                                           : ImportStatusMode::Incomplete);
    return verdict;
}

} // namespace rq
