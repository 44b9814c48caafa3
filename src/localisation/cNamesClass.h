// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileReadFailure.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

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
// Every read looks the caption up anew. Captions come back as the file's bytes; windows show
// them through DecodeForDisplay.
class cNamesClass
{
public:
    const std::string& Path() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    void SetSection(std::string section) { m_section = std::move(section); }
    const std::string& Language() const { return m_language; }
    void SetLanguage(std::string language) { m_language = std::move(language); }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }

    std::string Caption(CaptionKey key) const;
    // A caption beyond the table (the map window's): the same lookup and markup, builtIn when
    // the language file has no value for key.
    std::string Caption(std::string_view key, std::string_view builtIn,
                        CaseRule rule = CaseRule::ProperCase) const;

    std::string LabelSpeedCamera() const { return Caption(CaptionKey::LabelSpeedCamera); }
    std::string LabelSpeedCameraType() const { return Caption(CaptionKey::LabelSpeedCameraType); }
    std::string LabelType1Description() const { return Caption(CaptionKey::LabelType1Description); }
    std::string LabelType2Description() const { return Caption(CaptionKey::LabelType2Description); }
    std::string LabelType3Description() const { return Caption(CaptionKey::LabelType3Description); }
    std::string LabelType4Description() const { return Caption(CaptionKey::LabelType4Description); }
    std::string LabelType5Description() const { return Caption(CaptionKey::LabelType5Description); }
    std::string LabelSpeedCameraFiles() const { return Caption(CaptionKey::LabelSpeedCameraFiles); }
    std::string LabelUnclassifiedDescription() const
    {
        return Caption(CaptionKey::LabelUnclassifiedDescription);
    }
    std::string LabelSelectLanguage() const { return Caption(CaptionKey::LabelSelectLanguage); }
    std::string FrameFileOptions() const { return Caption(CaptionKey::FrameFileOptions); }
    std::string ButtonClassifyFiles() const { return Caption(CaptionKey::ButtonClassifyFiles); }
    std::string ButtonReloadFiles() const { return Caption(CaptionKey::ButtonReloadFiles); }
    std::string ButtonRenameFile() const { return Caption(CaptionKey::ButtonRenameFile); }
    std::string ButtonImportFiles() const { return Caption(CaptionKey::ButtonImportFiles); }
    std::string CheckDemonstrationMode() const
    {
        return Caption(CaptionKey::CheckDemonstrationMode);
    }
    std::string FrameExportCameras() const { return Caption(CaptionKey::FrameExportCameras); }
    std::string ButtonExportCameras() const { return Caption(CaptionKey::ButtonExportCameras); }
    std::string OptionExportModeReplaceFile() const
    {
        return Caption(CaptionKey::OptionExportModeReplaceFile);
    }
    std::string OptionExportModeSaveFileAs() const
    {
        return Caption(CaptionKey::OptionExportModeSaveFileAs);
    }
    std::string OptionExportModeAppendToFile() const
    {
        return Caption(CaptionKey::OptionExportModeAppendToFile);
    }
    std::string CheckSaveResultsToFile() const
    {
        return Caption(CaptionKey::CheckSaveResultsToFile);
    }
    std::string ButtonShowResults() const { return Caption(CaptionKey::ButtonShowResults); }
    std::string ButtonExitApplication() const { return Caption(CaptionKey::ButtonExitApplication); }
    std::string TitleSaveFileAsDialogue() const
    {
        return Caption(CaptionKey::TitleSaveFileAsDialogue);
    }
    std::string TitleAppendToFileDialogue() const
    {
        return Caption(CaptionKey::TitleAppendToFileDialogue);
    }
    std::string FileNameSaveAsNewSuffix() const
    {
        return Caption(CaptionKey::FileNameSaveAsNewSuffix);
    }
    std::string LabelExportingSpeedCameras() const
    {
        return Caption(CaptionKey::LabelExportingSpeedCameras);
    }
    std::string LabelAppendingSpeedCameras() const
    {
        return Caption(CaptionKey::LabelAppendingSpeedCameras);
    }
    std::string TitleExportSpeedCameras() const
    {
        return Caption(CaptionKey::TitleExportSpeedCameras);
    }
    std::string TitleAppendSpeedCameras() const
    {
        return Caption(CaptionKey::TitleAppendSpeedCameras);
    }
    std::string FrameMainExported() const { return Caption(CaptionKey::FrameMainExported); }
    std::string FrameMainAppended() const { return Caption(CaptionKey::FrameMainAppended); }
    std::string LabelFilesProcessed() const { return Caption(CaptionKey::LabelFilesProcessed); }
    std::string LabelExportedCameras() const { return Caption(CaptionKey::LabelExportedCameras); }
    std::string LabelAppendedCameras() const { return Caption(CaptionKey::LabelAppendedCameras); }
    std::string LabelSkippedCameras() const { return Caption(CaptionKey::LabelSkippedCameras); }
    std::string FrameAllTypes() const { return Caption(CaptionKey::FrameAllTypes); }
    std::string LabelTotalFilesAndCameras() const
    {
        return Caption(CaptionKey::LabelTotalFilesAndCameras);
    }
    std::string ButtonCloseResults() const { return Caption(CaptionKey::ButtonCloseResults); }
    std::string CheckShowResults() const { return Caption(CaptionKey::CheckShowResults); }
    std::string TitleImportFiles() const { return Caption(CaptionKey::TitleImportFiles); }
    std::string FrameSelections() const { return Caption(CaptionKey::FrameSelections); }
    std::string LabelSourceFolder() const { return Caption(CaptionKey::LabelSourceFolder); }
    std::string LabelTargetFolder() const { return Caption(CaptionKey::LabelTargetFolder); }
    std::string LabelNumberOfFiles() const { return Caption(CaptionKey::LabelNumberOfFiles); }
    std::string LabelNumberOfCameras() const { return Caption(CaptionKey::LabelNumberOfCameras); }
    std::string FrameActions() const { return Caption(CaptionKey::FrameActions); }
    std::string CheckDeleteExistingFiles() const
    {
        return Caption(CaptionKey::CheckDeleteExistingFiles);
    }
    std::string OptionSourceOV2Files() const { return Caption(CaptionKey::OptionSourceOV2Files); }
    std::string OptionSourceTXTFiles() const { return Caption(CaptionKey::OptionSourceTXTFiles); }
    std::string ButtonStart() const { return Caption(CaptionKey::ButtonStart); }
    std::string ButtonCancel() const { return Caption(CaptionKey::ButtonCancel); }
    std::string ButtonFinish() const { return Caption(CaptionKey::ButtonFinish); }
    std::string ButtonDetails() const { return Caption(CaptionKey::ButtonDetails); }
    std::string TitlePassReport() const { return Caption(CaptionKey::TitlePassReport); }
    std::string LabelReportFile() const { return Caption(CaptionKey::LabelReportFile); }
    std::string LabelReportLine() const { return Caption(CaptionKey::LabelReportLine); }
    std::string LabelReportReason() const { return Caption(CaptionKey::LabelReportReason); }
    std::string LabelReportText() const { return Caption(CaptionKey::LabelReportText); }
    std::string FrameReportTotals() const { return Caption(CaptionKey::FrameReportTotals); }
    std::string ButtonSaveReport() const { return Caption(CaptionKey::ButtonSaveReport); }
    std::string ButtonCloseReport() const { return Caption(CaptionKey::ButtonCloseReport); }
    std::string TitleSaveReportDialogue() const
    {
        return Caption(CaptionKey::TitleSaveReportDialogue);
    }

    // A text of the program's own beyond the caption table (messages, tooltips): the language
    // file's value of key exactly as written, without the caption markup, so "#" and quotes
    // show; builtIn when the key is missing or empty.
    std::string Text(std::string_view key, std::string_view builtIn) const;

private:
    std::optional<std::string> ReadValue(std::string_view key) const;
    std::string ReadCaption(std::string_view key, std::string_view builtIn, CaseRule rule) const;

    std::string m_path;
    std::string m_section;
    std::string m_language;
    bool m_enabled = false;
};

} // namespace rq
