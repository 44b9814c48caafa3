// SPDX-License-Identifier: GPL-3.0-or-later
#include "localisation/cNamesClass.h"

#include "localisation/IniFile.h"
#include "localisation/TextDecoding.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

namespace rq {

namespace {

constexpr CaseRule P = CaseRule::ProperCase;
constexpr CaseRule W = CaseRule::AsWritten;

// clang-format off
constexpr std::array<CaptionInfo, kCaptionCount> kCaptions = {{
    {"LabelSpeedCamera", "Speed Camera", P},
    {"LabelSpeedCameraType", "Type", P},
    {"LabelType1Description", "Fixed Speed Camera", P},
    {"LabelType2Description", "Red Speed Camera", P},
    {"LabelType3Description", "Red Light Camera", P},
    {"LabelType4Description", "Section Speed Camera", P},
    {"LabelType5Description", "Mobile Speed Camera", P},
    {"LabelSpeedCameraFiles", "Speed Camera Files", P},
    {"LabelUnclassifiedDescription", "Unclassified", P},
    {"LabelSelectLanguage", "Select Language", P},
    {"FrameFileOptions", "File Options", P},
    {"ButtonClassifyFiles", "Classify Files", P},
    {"ButtonReloadFiles", "Reload Files", P},
    {"ButtonRenameFile", "Rename File", P},
    {"ButtonImportFiles", "Import Files", P},
    {"CheckDemonstrationMode", "Demonstration Mode", P},
    {"FrameExportCameras", "Export Cameras", P},
    {"ButtonExportCameras", "Export", P},
    {"OptionExportModeReplaceFile", "Replace File", P},
    {"OptionExportModeSaveFileAs", "Save File As", P},
    {"OptionExportModeAppendToFile", "Append To File", P},
    {"CheckSaveResultsToFile", "Save Results To File", P},
    {"ButtonShowResults", "Show Results", P},
    {"ButtonExitApplication", "Exit", P},
    {"TitleSaveFileAsDialogue", "Save As New Speed Camera File", P},
    {"TitleAppendToFileDialogue", "Append To Existing Speed Camera File", P},
    {"FileNameSaveAsNewSuffix", "New", P},
    {"LabelExportingSpeedCameras", "Exporting Speed Cameras", P},
    {"LabelAppendingSpeedCameras", "Appending Speed Cameras", P},
    {"TitleExportSpeedCameras", "Export Speed Cameras", P},
    {"TitleAppendSpeedCameras", "Append Speed Cameras", P},
    {"FrameMainExported", "Exported Speed Camera Results", P},
    {"FrameMainAppended", "Appended Speed Camera Results", P},
    {"LabelFilesProcessed", "Files Processed", P},
    {"LabelExportedCameras", "Exported Cameras", P},
    {"LabelAppendedCameras", "Appended Cameras", P},
    {"LabelSkippedCameras", "Skipped Cameras", P},
    {"FrameAllTypes", "All Types", P},
    {"LabelTotalFilesAndCameras", "Total Files #and Cameras", P},
    {"ButtonCloseResults", "Close", P},
    {"CheckShowResults", "Show results summary after exporting speed cameras", W},
    {"TitleImportFiles", "Import Files", P},
    {"FrameSelections", "Selections", P},
    {"LabelSourceFolder", "Source Folder", P},
    {"LabelTargetFolder", "Target Folder", P},
    {"LabelNumberOfFiles", "File", P},
    {"LabelNumberOfCameras", "Camera", P},
    {"FrameActions", "Actions", P},
    {"CheckDeleteExistingFiles", "Delete any existing files in target folder, then", W},
    {"OptionSourceOV2Files", "Convert all OV2 source files to Ascii and save in target folder", W},
    {"OptionSourceTXTFiles", "Convert all TXT source files to Ascii and save in target folder", W},
    {"ButtonStart", "Start", P},
    {"ButtonCancel", "Cancel", P},
    {"ButtonFinish", "Finish", P},
    {"ButtonDetails", "Details\xE2\x80\xA6", P},
    {"TitlePassReport", "Lines Passed Over", P},
    {"LabelReportFile", "File", P},
    {"LabelReportLine", "Line", P},
    {"LabelReportReason", "Reason", P},
    {"LabelReportText", "Text", P},
    {"FrameReportTotals", "Totals", P},
    {"ButtonSaveReport", "Save", P},
    {"ButtonCloseReport", "Close", P},
    {"TitleSaveReportDialogue", "Save Lines Passed Over", P},
}};
// clang-format on

// A profile-string read hands back at most 254 characters.
constexpr std::size_t kMaxValueLength = 254;
// Language files are small; anything larger is not one.
constexpr std::size_t kMaxLanguageFileSize = 4u * 1024u * 1024u;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const auto hit = text.find(from, start);
        if (hit == std::string::npos) {
            out.append(text, start, std::string::npos);
            break;
        }
        out.append(text, start, hit - start);
        out.append(to);
        start = hit + from.size();
    }
    text = std::move(out);
}

void RemoveAll(std::string& text, char c)
{
    std::erase(text, c);
}

} // namespace

const CaptionInfo& CaptionInfoOf(CaptionKey key)
{
    return kCaptions[static_cast<std::size_t>(key)];
}

std::string FormatCaption(std::string_view input, CaseRule rule)
{
    std::string text(input);
    RemoveAll(text, '"');
    RemoveAll(text, '&');
    while (text.find("##") != std::string::npos)
        ReplaceAll(text, "##", "#");
    ReplaceAll(text, " #", " &");
    ReplaceAll(text, "#", "& ");
    if (rule == CaseRule::ProperCase)
        text = ProperCase(text);
    ReplaceAll(text, "& ", "&");
    RemoveAll(text, '&');
    if (!text.empty())
        text.front() = AsciiUpper(text.front());
    return text;
}

std::optional<FileReadFailure> LanguageFileFailure(const std::string& folder,
                                                   std::string_view language)
{
    std::string name(language);
    name += ".ini";
    auto path = FindFileIgnoringCase(folder, name);
    if (!path)
        path = FindOtherEntryIgnoringCase(folder, name);
    if (!path)
        return std::nullopt;
    std::string reason;
    if (ReadWholeFile(*path, kMaxLanguageFileSize, &reason))
        return std::nullopt;
    return FileReadFailure{*path, reason};
}

std::string cNamesClass::Caption(CaptionKey key) const
{
    const CaptionInfo& info = CaptionInfoOf(key);
    return ReadCaption(info.key, info.builtIn, info.rule);
}

std::string cNamesClass::Caption(std::string_view key, std::string_view builtIn,
                                 CaseRule rule) const
{
    return ReadCaption(key, builtIn, rule);
}

std::string cNamesClass::Text(std::string_view key, std::string_view builtIn) const
{
    auto value = ReadValue(key);
    return value ? *value : std::string(builtIn);
}

std::optional<std::string> cNamesClass::ReadValue(std::string_view key) const
{
    if (m_enabled) {
        // The file is found ignoring the letter case of its name; the list shows it in
        // proper case whatever it is called on disk.
        std::string folder = m_path;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const auto file = FindFileIgnoringCase(folder, m_language + ".ini");
        if (file) {
            if (auto bytes = ReadWholeFile(*file, kMaxLanguageFileSize)) {
                if (auto value = ReadIniValue(*bytes, m_section, key)) {
                    const std::string_view cut = FirstCharacters(*value, kMaxValueLength);
                    if (!cut.empty())
                        return std::string(cut);
                }
            }
        }
    }
    return std::nullopt;
}

std::string cNamesClass::ReadCaption(std::string_view key, std::string_view builtIn,
                                     CaseRule rule) const
{
    std::string raw = ReadValue(key).value_or(std::string(builtIn));
    std::string caption = FormatCaption(raw, rule);
    // A value made only of quotes and "&" would leave a control without any text.
    if (caption.empty())
        caption = FormatCaption(builtIn, rule);
    return caption;
}

} // namespace rq
