// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileReadFailure.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rq {

enum class CaseRule { ProperCase, AsWritten };

// The caption keys, in the order of the caption table: the program's 54, then those of the
// report of lines passed over.
enum class CaptionKey : int {
    LabelSpeedCamera,
    LabelSpeedCameraType,
    LabelType1Description,
    LabelType2Description,
    LabelType3Description,
    LabelType4Description,
    LabelType5Description,
    LabelSpeedCameraFiles,
    LabelUnclassifiedDescription,
    LabelSelectLanguage,
    FrameFileOptions,
    ButtonClassifyFiles,
    ButtonReloadFiles,
    ButtonRenameFile,
    ButtonImportFiles,
    CheckDemonstrationMode,
    FrameExportCameras,
    ButtonExportCameras,
    OptionExportModeReplaceFile,
    OptionExportModeSaveFileAs,
    OptionExportModeAppendToFile,
    CheckSaveResultsToFile,
    ButtonShowResults,
    ButtonExitApplication,
    TitleSaveFileAsDialogue,
    TitleAppendToFileDialogue,
    FileNameSaveAsNewSuffix,
    LabelExportingSpeedCameras,
    LabelAppendingSpeedCameras,
    TitleExportSpeedCameras,
    TitleAppendSpeedCameras,
    FrameMainExported,
    FrameMainAppended,
    LabelFilesProcessed,
    LabelExportedCameras,
    LabelAppendedCameras,
    LabelSkippedCameras,
    FrameAllTypes,
    LabelTotalFilesAndCameras,
    ButtonCloseResults,
    CheckShowResults,
    TitleImportFiles,
    FrameSelections,
    LabelSourceFolder,
    LabelTargetFolder,
    LabelNumberOfFiles,
    LabelNumberOfCameras,
    FrameActions,
    CheckDeleteExistingFiles,
    OptionSourceOV2Files,
    OptionSourceTXTFiles,
    ButtonStart,
    ButtonCancel,
    ButtonFinish,
    ButtonDetails,
    TitlePassReport,
    LabelReportFile,
    LabelReportLine,
    LabelReportReason,
    LabelReportText,
    FrameReportTotals,
    ButtonSaveReport,
    ButtonCloseReport,
    TitleSaveReportDialogue,
};
inline constexpr int kCaptionCount = 64;

struct CaptionInfo
{
    std::string_view key;
    std::string_view builtIn;
    CaseRule rule;
};

const CaptionInfo& CaptionInfoOf(CaptionKey key);

// The caption markup: quotes and "&" never shown, "#" keeps the next word lower case (after a
// blank) or capitalises the next letter (inside a word), proper case where the rule says so,
// first character upper case.
std::string FormatCaption(std::string_view text, CaseRule rule);

// The language file of language in folder when it is there but cannot be read as one (a
// folder of that name, a file that cannot be opened or is larger than 4 MB): its path and
// why. nullopt when it reads, and when there is none, which gives English without a word.
std::optional<FileReadFailure> LanguageFileFailure(const std::string& folder,
                                                   std::string_view language);

// The caption object: captions from the language file Path + Language + ".ini" (section
// Section) when Enabled, the built-in English texts otherwise, always through FormatCaption.
// The language file is read once, whenever the folder, section, language or switch changes;
// a lookup only looks in what was read. Captions come back as the file's bytes; windows show
// them through DecodeForDisplay.
class cNamesClass
{
public:
    const std::string& Path() const { return m_path; }
    void SetPath(std::string path);
    void SetSection(std::string section);
    const std::string& Language() const { return m_language; }
    void SetLanguage(std::string language);
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    std::string Caption(CaptionKey key) const;
    // A caption beyond the table (the map window's): the same lookup and markup, builtIn when
    // the language file has no value for key.
    std::string Caption(std::string_view key, std::string_view builtIn,
                        CaseRule rule = CaseRule::ProperCase) const;

    // A text of the program's own beyond the caption table (messages, tooltips): the language
    // file's value of key exactly as written, without the caption markup, so "#" and quotes
    // show; builtIn when the key is missing or empty.
    std::string Text(std::string_view key, std::string_view builtIn) const;

private:
    void Reload();
    std::optional<std::string> ReadValue(std::string_view key) const;
    std::string ReadCaption(std::string_view key, std::string_view builtIn, CaseRule rule) const;

    std::string m_path;
    std::string m_section;
    std::string m_language;
    bool m_enabled = false;
    // The section's values as the last Reload read them, keys in lower case.
    std::unordered_map<std::string, std::string> m_values;
};

} // namespace rq
