// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace rq {

// The windows' texts beyond the caption table: failure messages, tooltips and accessible
// names. Each has a key in the shipped language files; read with cNamesClass::Text, so they
// are shown as written there.
struct WindowText
{
    std::string_view key;
    std::string_view builtIn;
};

namespace text {
// clang-format off
// A failed export: the first line says what went wrong, the file follows.
inline constexpr WindowText kExportTargetNotCreated{"MessageExportTargetNotCreated", "The speed camera file could not be created."};
inline constexpr WindowText kExportTargetNotWritten{"MessageExportTargetNotWritten", "The speed camera file could not be written completely; it was left as it was."};
inline constexpr WindowText kExportCameraFileNotRead{"MessageExportCameraFileNotRead", "A camera file could not be read; nothing was exported."};
inline constexpr WindowText kExportTargetBusy{"MessageExportTargetBusy", "Another export is writing this speed camera file; nothing was written."};
inline constexpr WindowText kExportFolderMissing{"MessageExportFolderMissing", "The folder does not exist."};
inline constexpr WindowText kExportFolderReadOnly{"MessageExportFolderReadOnly", "The folder cannot be written to."};
// The export went well, but "Export Results.txt" could not be written; the file follows.
inline constexpr WindowText kResultsFileNotWritten{"MessageResultsFileNotWritten", "The export is complete, but its results file could not be written."};
// A report of lines passed over that could not be saved; the file and the folder's trouble
// follow.
inline constexpr WindowText kReportNotSaved{"MessageReportNotSaved", "The report could not be saved."};
// The file filters of the file dialogs.
inline constexpr WindowText kFilterTextFile{"FilterTextFile", "Text File (*.txt)"};
inline constexpr WindowText kFilterTsvFile{"FilterTabSeparatedText", "Tab-Separated Text (*.tsv)"};
// Where in an OV2 file a record passed over starts: "byte 1234".
inline constexpr WindowText kReportByte{"LabelReportByte", "byte"};
// The counts in the caption row of each of the main window's lists: "212 files, 3 selected".
inline constexpr WindowText kListFiles{"LabelListFiles", "%1 files"};
inline constexpr WindowText kListOneFile{"LabelListOneFile", "1 file"};
inline constexpr WindowText kListSelected{"LabelListSelected", "%1 selected"};
inline constexpr WindowText kListOneSelected{"LabelListOneSelected", "1 selected"};
// What an import did, in a sentence under the buttons: "3 of 4 files read; 1 could not be
// read - see Details...".
inline constexpr WindowText kImportFilesRead{"MessageImportFilesRead", "%1 of %2 files read"};
inline constexpr WindowText kImportFilesFailed{"MessageImportFilesFailed", "%1 could not be read"};
inline constexpr WindowText kImportLinesPassedOver{"MessageImportLinesPassedOver", "lines passed over: %1"};
inline constexpr WindowText kImportSeeDetails{"MessageImportSeeDetails", "see Details"};
inline constexpr WindowText kImportStopped{"MessageImportStopped", "The import was stopped; the files written so far stay."};
inline constexpr WindowText kImportNotEmptied{"MessageImportNotEmptied", "Nothing was imported: the camera folder could not be emptied."};
// A camera's direction in the map's list: DirType 0, 1 and 2.
inline constexpr WindowText kDirectionAll{"LabelDirectionAll", "all"};
inline constexpr WindowText kDirectionOneWay{"LabelDirectionOneWay", "one way, %1°"};
inline constexpr WindowText kDirectionBothWays{"LabelDirectionBothWays", "both ways, %1°/%2°"};
// The map's notice while tiles cannot be had; the reason follows.
inline constexpr WindowText kMapTilesFailed{"MessageMapTilesFailed", "Map tiles could not be loaded:"};
// A tile server address other than http:// or https:// (a file:// one would read whatever
// stands there): refused in the Tile Server dialog, the address after it, and said in the
// map's notice when the stored one is such.
inline constexpr WindowText kMapTileServerRefused{"MessageMapTileServerRefused", "The tile server was not changed:"};
inline constexpr WindowText kMapTileAddressNotWeb{"MessageMapTileAddressNotWeb", "only an address that begins with http:// or https:// can serve map tiles."};
// Settings.ini or the chosen language file is there but cannot be read; the file and why
// follow.
inline constexpr WindowText kSettingsNotRead{"MessageSettingsNotRead", "The settings file could not be read; until it can be, no camera file is classified by its name."};
inline constexpr WindowText kLanguageFileNotRead{"MessageLanguageFileNotRead", "The language file could not be read; the texts are shown in English."};
// A refused rename.
inline constexpr WindowText kRenameNameTaken{"MessageRenameNameTaken", "A camera file of this name already exists."};
inline constexpr WindowText kRenameInvalidCharacter{"MessageRenameInvalidCharacter", "A name may not contain any of these characters:"};
inline constexpr WindowText kRenameLeadingDot{"MessageRenameLeadingDot", "A name may not begin with a dot."};
inline constexpr WindowText kRenameControlCharacter{"MessageRenameControlCharacter", "A name may not contain control characters."};
// Tooltips of the main window.
inline constexpr WindowText kToolTipAdd{"ToolTipButtonAdd", "Move the selected files to this type"};
inline constexpr WindowText kToolTipRemove{"ToolTipButtonRemove", "Move the selected files back to the unclassified list"};
inline constexpr WindowText kToolTipAuto{"ToolTipCheckAuto", "Classify this type by its file-name patterns"};
// Tooltips of the import window's status pictures.
inline constexpr WindowText kToolTipPictureDelete{"ToolTipPictureDelete", "The camera files of the target folder will be moved to the trash"};
inline constexpr WindowText kToolTipPictureNoDelete{"ToolTipPictureNoDelete", "The target folder holds no camera files"};
inline constexpr WindowText kToolTipPictureFinished{"ToolTipPictureFinished", "The import has finished"};
inline constexpr WindowText kToolTipPictureIncomplete{"ToolTipPictureIncomplete", "The import is incomplete"};
// Between the files done and the files found during an import: "120 of 30000 File(s)".
inline constexpr WindowText kCountOf{"LabelCountOf", "of"};
// The accessible name of the export window's progress bar.
inline constexpr WindowText kProgressName{"LabelProgressBar", "Progress"};
// The main window's box that makes the export leave out the same camera from a second source,
// and the results window's count of them.
inline constexpr WindowText kLeaveOutDuplicates{"CheckLeaveOutDuplicates", "Leave out duplicates"};
inline constexpr WindowText kLeftOutDuplicates{"LabelLeftOutDuplicates", "Left out as duplicates: %1"};

inline constexpr std::array kAll = {
    kExportTargetNotCreated, kExportTargetNotWritten, kExportCameraFileNotRead, kExportTargetBusy,
    kExportFolderMissing, kExportFolderReadOnly, kRenameNameTaken, kRenameInvalidCharacter,
    kRenameLeadingDot, kRenameControlCharacter, kToolTipAdd, kToolTipRemove, kToolTipAuto,
    kToolTipPictureDelete, kToolTipPictureNoDelete, kToolTipPictureFinished,
    kToolTipPictureIncomplete, kCountOf, kProgressName, kReportNotSaved, kFilterTextFile,
    kFilterTsvFile, kReportByte, kListFiles, kListOneFile, kListSelected, kListOneSelected,
    kImportFilesRead, kImportFilesFailed, kImportLinesPassedOver,
    kImportSeeDetails, kImportStopped, kImportNotEmptied, kDirectionAll, kDirectionOneWay,
    kDirectionBothWays, kMapTilesFailed, kResultsFileNotWritten, kLeaveOutDuplicates,
    kLeftOutDuplicates, kMapTileServerRefused, kMapTileAddressNotWeb, kSettingsNotRead,
    kLanguageFileNotRead,
};
// clang-format on
} // namespace text

} // namespace rq
