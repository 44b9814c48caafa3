// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapEditShots.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "platform/MemoryUserSettingsStore.h"
#include "ui/common/Dialogs.h"
#include "ui/main/frmMain.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapEditMode.h"
#include "ui/map/frmMap.h"

#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace rq {

// Takes one picture of the map window in edit mode with a camera selected. The main window
// classifies the files, each catalogue entry becomes a map file, and the cameras loaded from these
// are handed to the map window. One camera is chosen beforehand, and its index and position then
// serve to centre the view and to select it.
bool SaveMapEditShot(const std::string& programFolder, const std::string& language,
                     const QString& outputFolder)
{
    MemoryUserSettingsStore store;
    store.Write(kSettingLanguage, language);
    store.Write(kSettingMapTileServer, "");
    QtDialogs dialogs;
    AppState state;
    state.programFolder = programFolder;
    frmMain main(state, store, dialogs);
    main.findChild<QPushButton*>(QStringLiteral("ButtonClassifyFiles"))->click();
    std::vector<MapFile> files;
    for (int list = 0; list < Catalogue::kListCount; ++list)
        for (const CatalogueEntry& entry : state.catalogue.List(list).Entries())
            files.push_back(MapFileOfEntry(state, entry, list));
    MapCameraSet cameras;
    LoadMapCameras(files, *state.settings, cameras);
    // The first camera with a direction, so that the dial and its arrow show something.
    std::uint32_t chosen = 0;
    // When no camera has a direction, chosen stays 0 and the first camera is used.
    for (std::uint32_t i = 0; i < cameras.Size(); ++i) {
        if (cameras.Cameras()[i].flags & MapCamera::kHasDirection) {
            chosen = i;
            break;
        }
    }
    const bool any = cameras.Size() > 0;
    // The position and the any flag are taken now because the set is moved into the window below
    // and must not be read after that.
    const WorldPoint at =
        any ? WorldPoint{cameras.Cameras()[chosen].WorldX(), cameras.Cameras()[chosen].WorldY()}
            : WorldPoint{0.5, 0.5};
    frmMap window(std::move(cameras), main.Names(), store);
    // A copy of the shipped folder: nothing of the user's is touched, and nothing is saved.
    MapEditMode* edit = window.EnableEditing({CameraFolder(state), state.settings, nullptr});
    window.resize(1000, 720);
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    window.Canvas()->SetView(at, 15);
    edit->SetActive(true);
    // An empty set has no camera 0 to select, so the window is then pictured without a selection.
    if (any)
        edit->Select({chosen});
    window.Canvas()->repaint();
    const QString file = outputFolder + QStringLiteral("/map-edit-") +
                         QString::fromStdString(language) + QStringLiteral(".png");
    // A window that was not exposed in time is not grabbed at all and counts as failed.
    const bool saved = exposed && window.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());
    return saved;
}

} // namespace rq
