// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "platform/IUserSettingsStore.h"

#include <string>

namespace rq {

// DataFolder and PathSuffix from the "DemoMode" setting: the program folder itself, or its
// "demo" subfolder whose camera and text folders end in "_demo".
void LoadDataFolders(AppState& state, const IUserSettingsStore& store);

// LoadDataFolders, a fresh settings object from Settings.ini, and the camera folder listed
// into the unclassified list (every list emptied first). Callers refresh their controls after.
void ReloadData(AppState& state, const IUserSettingsStore& store);

// Folders and files of the layout. Folder paths that end in PathSuffix end in "/".
std::string CameraFolder(const AppState& state);          // DataFolder/asc + PathSuffix
std::string SpeedCameraTextFolder(const AppState& state); // DataFolder/txt + PathSuffix
std::string SpeedCameraTextFile(const AppState& state);   // ... + "SpeedCamText.txt"
// The speed-camera text folder is the program's own: made when missing (a copy of the program
// folder without it) before an export writes into it or a dialog starts in it. False when it
// is not there afterwards; the export then says why when it cannot open its target.
bool CreateSpeedCameraTextFolder(const AppState& state);
std::string ExportResultsFile(const AppState& state);         // DataFolder/Export Results.txt
std::string ImportOv2Folder(const AppState& state);           // DataFolder/import/ov2
std::string ImportTxtFolder(const AppState& state);           // DataFolder/import/txt
std::string ImportTargetFolder(const AppState& state);        // DataFolder/asc
std::string LanguageFolder(const std::string& programFolder); // ProgramFolder/lang/

} // namespace rq
