// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportFixture.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"

namespace rq::test {

// Builds the program folder and state the export tests share; the demonstration mode and the
// program folder have to be set before LoadDataFolders works out the data folders from them.
ExportFixture::ExportFixture()
{
    folder.Write("Settings.ini", ReadBytes(RQ_SHIPPED_SETTINGS));
    folder.MakeFolder("asc");
    folder.MakeFolder("txt");
    store.Write(kSettingDemoMode, "0");
    state.programFolder = folder.Path();
    LoadDataFolders(state, store);
    state.settings = std::make_shared<const cSettingsClass>(state.programFolder);
    mainWindow.move(200, 100);
}

void ExportFixture::AddCameraFile(int type, const std::string& name, std::string_view bytes)
{
    folder.Write("asc/" + name + ".asc", bytes);
    // Without this entry the export would not see the file.
    state.catalogue.Insert(type, CatalogueEntry{name, name + ".asc"});
}

} // namespace rq::test
