// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::export_caption {

// The export: its progress window, the Save As and Append dialogues, and what a failed export
// says.
// clang-format off
inline constexpr CaptionKey kTitleSaveFileAsDialogue{"TitleSaveFileAsDialogue", "Save As New Speed Camera File"};
inline constexpr CaptionKey kTitleAppendToFileDialogue{"TitleAppendToFileDialogue", "Append To Existing Speed Camera File"};
inline constexpr CaptionKey kFileNameSaveAsNewSuffix{"FileNameSaveAsNewSuffix", "New"};
inline constexpr CaptionKey kLabelExportingSpeedCameras{"LabelExportingSpeedCameras", "Exporting Speed Cameras"};
inline constexpr CaptionKey kLabelAppendingSpeedCameras{"LabelAppendingSpeedCameras", "Appending Speed Cameras"};
inline constexpr CaptionKey kTitleExportSpeedCameras{"TitleExportSpeedCameras", "Export Speed Cameras"};
inline constexpr CaptionKey kTitleAppendSpeedCameras{"TitleAppendSpeedCameras", "Append Speed Cameras"};
// A failed export: the first line says what went wrong, the file follows.
inline constexpr CaptionKey kExportTargetNotCreated{"MessageExportTargetNotCreated", "The speed camera file could not be created.", CaptionForm::Verbatim};
inline constexpr CaptionKey kExportTargetNotWritten{"MessageExportTargetNotWritten", "The speed camera file could not be written completely; it was left as it was.", CaptionForm::Verbatim};
inline constexpr CaptionKey kExportCameraFileNotRead{"MessageExportCameraFileNotRead", "A camera file could not be read; nothing was exported.", CaptionForm::Verbatim};
inline constexpr CaptionKey kExportTargetBusy{"MessageExportTargetBusy", "Another export is writing this speed camera file; nothing was written.", CaptionForm::Verbatim};
// The file filters of the file dialogs.
inline constexpr CaptionKey kFilterTextFile{"FilterTextFile", "Text File (*.txt)", CaptionForm::Verbatim};
// The accessible name of the export window's progress bar.
inline constexpr CaptionKey kProgressName{"LabelProgressBar", "Progress", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {kTitleSaveFileAsDialogue,
                                      kTitleAppendToFileDialogue,
                                      kFileNameSaveAsNewSuffix,
                                      kLabelExportingSpeedCameras,
                                      kLabelAppendingSpeedCameras,
                                      kTitleExportSpeedCameras,
                                      kTitleAppendSpeedCameras,
                                      kExportTargetNotCreated,
                                      kExportTargetNotWritten,
                                      kExportCameraFileNotRead,
                                      kExportTargetBusy,
                                      kFilterTextFile,
                                      kProgressName};

} // namespace rq::export_caption
