// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::main_caption {

// The main window: its lists, frames, buttons and options, the type names every window and the
// batch command use, its tooltips and its messages.
// clang-format off
inline constexpr CaptionKey kLabelSpeedCamera{"LabelSpeedCamera", "Speed Camera"};
// Other windows have their own "Type" captions under other keys, so changing this one leaves
// theirs alone.
inline constexpr CaptionKey kLabelSpeedCameraType{"LabelSpeedCameraType", "Type"};
// The type's number is part of the key, while the text is only its wording. These names serve
// every window and the batch command, so a changed text shows up in all of them.
inline constexpr CaptionKey kLabelType1Description{"LabelType1Description", "Fixed Speed Camera"};
// Types 2 and 3 differ in a single word, "Speed" against "Light", and are easily mixed up when
// edited or translated.
inline constexpr CaptionKey kLabelType2Description{"LabelType2Description", "Red Speed Camera"};
inline constexpr CaptionKey kLabelType3Description{"LabelType3Description", "Red Light Camera"};
inline constexpr CaptionKey kLabelType4Description{"LabelType4Description", "Section Speed Camera"};
inline constexpr CaptionKey kLabelType5Description{"LabelType5Description", "Mobile Speed Camera"};
inline constexpr CaptionKey kLabelSpeedCameraFiles{"LabelSpeedCameraFiles", "Speed Camera Files"};
// Files without a type go under this name; it carries no number in its key, unlike the five types
// above.
inline constexpr CaptionKey kLabelUnclassifiedDescription{"LabelUnclassifiedDescription", "Unclassified"};
inline constexpr CaptionKey kLabelSelectLanguage{"LabelSelectLanguage", "Select Language"};
inline constexpr CaptionKey kFrameFileOptions{"FrameFileOptions", "File Options"};
inline constexpr CaptionKey kButtonClassifyFiles{"ButtonClassifyFiles", "Classify Files"};
inline constexpr CaptionKey kButtonReloadFiles{"ButtonReloadFiles", "Reload Files"};
inline constexpr CaptionKey kButtonRenameFile{"ButtonRenameFile", "Rename File"};
inline constexpr CaptionKey kButtonImportFiles{"ButtonImportFiles", "Import Files"};
// While the demonstration files are in use, the Duplicates window can show duplicates but not
// remove them; duplicates_caption::kDemo says so.
inline constexpr CaptionKey kCheckDemonstrationMode{"CheckDemonstrationMode", "Demonstration Mode"};
inline constexpr CaptionKey kFrameExportCameras{"FrameExportCameras", "Export Cameras"};
inline constexpr CaptionKey kButtonExportCameras{"ButtonExportCameras", "Export"};
// The first of three export modes. The other two have dialogue titles in export_caption,
// kTitleSaveFileAsDialogue and kTitleAppendToFileDialogue; replacing has none there.
inline constexpr CaptionKey kOptionExportModeReplaceFile{"OptionExportModeReplaceFile", "Replace File"};
inline constexpr CaptionKey kOptionExportModeSaveFileAs{"OptionExportModeSaveFileAs", "Save File As"};
inline constexpr CaptionKey kOptionExportModeAppendToFile{"OptionExportModeAppendToFile", "Append To File"};
// The file meant is "Export Results.txt"; results_caption::kResultsFileNotWritten is the message
// for when it cannot be written.
inline constexpr CaptionKey kCheckSaveResultsToFile{"CheckSaveResultsToFile", "Save Results To File"};
inline constexpr CaptionKey kButtonShowResults{"ButtonShowResults", "Show Results"};
inline constexpr CaptionKey kButtonExitApplication{"ButtonExitApplication", "Exit"};
// The counts in the caption row of each of the main window's lists: "212 files, 3 selected".
inline constexpr CaptionKey kListFiles{"LabelListFiles", "%1 files", CaptionForm::Verbatim};
// Has its own text because kListFiles with 1 would read "1 files". The number is written out, so
// there is no placeholder to fill; 0 and everything from 2 up fit kListFiles.
inline constexpr CaptionKey kListOneFile{"LabelListOneFile", "1 file", CaptionForm::Verbatim};
// Follows the file count, as in "212 files, 3 selected". The comma and the blank are in neither
// text, so whatever joins the two has to supply them.
inline constexpr CaptionKey kListSelected{"LabelListSelected", "%1 selected", CaptionForm::Verbatim};
// The singular of kListSelected. "selected" does not change in English, but it may in a
// translation, hence a separate key.
inline constexpr CaptionKey kListOneSelected{"LabelListOneSelected", "1 selected", CaptionForm::Verbatim};
// Settings.ini or the chosen language file is there but cannot be read; the file and why
// follow.
inline constexpr CaptionKey kSettingsNotRead{"MessageSettingsNotRead", "The settings file could not be read; until it can be, no camera file is classified by its name.", CaptionForm::Verbatim};
// A translation of this message would stand in the very file that could not be read, so the
// English text given here is the one to rely on. The missing language file costs only the wording,
// whereas kSettingsNotRead reports that classifying by name is off.
inline constexpr CaptionKey kLanguageFileNotRead{"MessageLanguageFileNotRead", "The language file could not be read; the texts are shown in English.", CaptionForm::Verbatim};
// Tooltips of the main window.
inline constexpr CaptionKey kToolTipAdd{"ToolTipButtonAdd", "Move the selected files to this type", CaptionForm::Verbatim};
// The reverse of kToolTipAdd: the files lose their type and return to the list named by
// kLabelUnclassifiedDescription. Nothing in the wording suggests that a file is deleted, and a
// changed text should keep that clear.
inline constexpr CaptionKey kToolTipRemove{"ToolTipButtonRemove", "Move the selected files back to the unclassified list", CaptionForm::Verbatim};
// The patterns belong to the settings: as kSettingsNotRead says, no file is classified by its name
// while those cannot be read.
inline constexpr CaptionKey kToolTipAuto{"ToolTipCheckAuto", "Classify this type by its file-name patterns", CaptionForm::Verbatim};
// The main window's box that makes the export leave out the same camera from a second source
// (the results window counts them: results_caption::kLeftOutDuplicates).
inline constexpr CaptionKey kLeaveOutDuplicates{"CheckLeaveOutDuplicates", "Leave out duplicates", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {kLabelSpeedCamera,
                                      kLabelSpeedCameraType,
                                      kLabelType1Description,
                                      kLabelType2Description,
                                      kLabelType3Description,
                                      kLabelType4Description,
                                      kLabelType5Description,
                                      kLabelSpeedCameraFiles,
                                      kLabelUnclassifiedDescription,
                                      kLabelSelectLanguage,
                                      kFrameFileOptions,
                                      kButtonClassifyFiles,
                                      kButtonReloadFiles,
                                      kButtonRenameFile,
                                      kButtonImportFiles,
                                      kCheckDemonstrationMode,
                                      kFrameExportCameras,
                                      kButtonExportCameras,
                                      kOptionExportModeReplaceFile,
                                      kOptionExportModeSaveFileAs,
                                      kOptionExportModeAppendToFile,
                                      kCheckSaveResultsToFile,
                                      kButtonShowResults,
                                      kButtonExitApplication,
                                      kListFiles,
                                      kListOneFile,
                                      kListSelected,
                                      kListOneSelected,
                                      kSettingsNotRead,
                                      kLanguageFileNotRead,
                                      kToolTipAdd,
                                      kToolTipRemove,
                                      kToolTipAuto,
                                      kLeaveOutDuplicates};

} // namespace rq::main_caption
