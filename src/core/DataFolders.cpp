// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DataFolders.h"

#include "core/Classification.h"
#include "core/UserSettings.h"
#include "platform/FileServices.h"

namespace rq {

// The suffix is joined directly to a folder name and brings the closing slash. For a program
// folder /opt/rq the camera folder is /opt/rq/asc/ normally and /opt/rq/demo/asc_demo/ in demo
// mode.
void LoadDataFolders(AppState& state, const IUserSettingsStore& store)
{
    // The suffixes are built as strings first: GCC 12 warns falsely (-Wrestrict) when
    // assigning a short literal is inlined here.
    using namespace std::string_literals;
    if (GetUserFlag(store, kSettingDemoMode)) {
        state.dataFolder = state.programFolder + "/demo";
        state.pathSuffix = "_demo/"s;
    } else {
        state.dataFolder = state.programFolder;
        state.pathSuffix = "/"s;
    }
}

void ReloadData(AppState& state, const IUserSettingsStore& store)
{
    // Must come first, since CameraFolder below is built from the dataFolder and pathSuffix set
    // here.
    LoadDataFolders(state, store);
    // Settings are read from the program folder in demo mode as well. Whoever still holds the
    // previous pointer keeps a valid, unchanged object.
    state.settings = std::make_shared<const cSettingsClass>(state.programFolder);
    ListCameraFiles(state.catalogue, CameraFolder(state));
}

std::string CameraFolder(const AppState& state)
{
    return state.dataFolder + "/asc" + state.pathSuffix;
}

std::string SpeedCameraTextFolder(const AppState& state)
{
    return state.dataFolder + "/txt" + state.pathSuffix;
}

std::string SpeedCameraTextFile(const AppState& state)
{
    return SpeedCameraTextFolder(state) + "SpeedCamText.txt";
}

bool CreateSpeedCameraTextFolder(const AppState& state)
{
    // Strips the closing slash that pathSuffix adds, so CreateFolder is given the bare folder
    // name.
    std::string folder = SpeedCameraTextFolder(state);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return CreateFolder(folder).Ok();
}

std::string ExportResultsFile(const AppState& state)
{
    return state.dataFolder + "/Export Results.txt";
}

std::string ImportOv2Folder(const AppState& state)
{
    return state.dataFolder + "/import/ov2";
}

std::string ImportTxtFolder(const AppState& state)
{
    return state.dataFolder + "/import/txt";
}

// Ends without a slash, unlike CameraFolder, so a file name appended to it needs one in front.
std::string ImportTargetFolder(const AppState& state)
{
    return state.dataFolder + "/asc";
}

// Takes the program folder rather than the state, so the result does not depend on demo mode or on
// LoadDataFolders having run.
std::string LanguageFolder(const std::string& programFolder)
{
    return programFolder + "/lang/";
}

} // namespace rq
