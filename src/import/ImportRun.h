// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "import/IImportObserver.h"
#include "import/ImportFolders.h"
#include "import/TextConversion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

class ITrash;

enum class ImportSourceKind : int { Ov2 = 1, Text = 2 };

enum class ImportVerdict {
    // The target folder was missing or could not be emptied: nothing was converted.
    TargetNotEmptied,
    Finished,
    Incomplete,
};

// The source folder of a kind ("<data>/import/ov2") and the extension of its files (".ov2").
std::string ImportSourceFolder(const AppState& state, ImportSourceKind kind);
std::string_view ImportSourceExtension(ImportSourceKind kind);
// The folder patterns the import window shows: "./import/ov2/*.ov2", "./asc/*.asc".
std::string ImportSourcePattern(ImportSourceKind kind);
std::string ImportTargetPattern();
// "3 File(s)": the number, a blank, the caption word and "(s)", whatever the number.
std::string CountText(std::int64_t count, std::string_view captionWord);

// One import, as the import window runs it on Start: empty the target folder, then the chosen
// conversion, then the verdict. Holds the text conversion's tables and counters for the
// window's lifetime. Run at most once.
class ImportRun
{
public:
    // trash: where the files removed from the target folder go first; none deletes them.
    ImportRun(const AppState& state, IImportObserver& observer, ITrash* trash = nullptr);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    ImportVerdict Run(ImportSourceKind kind);
    // Converts these files (paths, taken in this order) instead of the source folder's, by
    // the same rules: set before Run.
    void SetSourceFiles(std::vector<std::string> paths) { m_sourceFiles = std::move(paths); }

    // The source folder stood there but could not be listed: the run ended Incomplete before
    // anything was removed.
    bool SourceUnreadable() const { return m_sourceUnreadable; }
    // A source file that could not be opened: the run ended Incomplete before anything was
    // removed. Empty when none.
    const std::string& UnreadableSource() const { return m_unreadableSource; }
    // True once the target folder has been emptied: the catalogue must be rebuilt afterwards,
    // even when the run was cancelled or incomplete.
    bool FilesModified() const { return m_filesModified; }
    // Counters of a text import (zero for an OV2 import).
    const TextConversion& Text() const { return *m_text; }
    // OV2 files that could not be converted (their targets are deleted).
    std::int32_t FailedOv2Files() const { return m_failedOv2Files; }
    // What emptying the target folder did: the files that went to the trash, those deleted
    // because the trash does not take them, the one it failed to take.
    const TargetEmptying& Emptying() const { return m_emptying; }
    std::int32_t TrashedFiles() const { return m_emptying.trashed; }
    // What the run passed over, and why: the files the trash did not take (deleted), then
    // the text conversion's lines or the OV2 files'.
    const PassReport& Report() const
    {
        if (m_reportJoined || m_report.Count() > 0)
            return m_report;
        return m_kind == ImportSourceKind::Ov2 ? m_ov2Report : m_text->Report();
    }

private:
    const AppState m_state;
    IImportObserver& m_observer;
    ITrash* m_trash;
    std::unique_ptr<TextConversion> m_text;
    bool m_filesModified = false;
    bool m_sourceUnreadable = false;
    std::string m_unreadableSource;
    std::int32_t m_failedOv2Files = 0;
    TargetEmptying m_emptying;
    ImportSourceKind m_kind = ImportSourceKind::Text;
    PassReport m_ov2Report;
    PassReport m_report;
    bool m_reportJoined = false;
    std::optional<std::vector<std::string>> m_sourceFiles;
};

} // namespace rq
