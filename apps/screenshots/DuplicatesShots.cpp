// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicatesShots.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "platform/MemoryUserSettingsStore.h"
#include "ui/common/Dialogs.h"
#include "ui/duplicates/frmDuplicates.h"
#include "ui/main/frmMain.h"
#include "ui/map/frmMap.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace rq {

bool SaveDuplicatesShot(const std::string& programFolder, const std::string& language,
                        const QString& outputFolder)
{
    // Cameras of the shipped fixed-camera file again, a few metres off, from another source.
    {
        std::ofstream more(programFolder + "/demo/asc_demo/Fixed_Camera_osm_050.asc",
                           std::ios::binary);
        more << "6.95840, 50.94132, \"Fixed Camera (osm)\", 1, 95\r\n"
                "6.77352, 51.22771, \"Fixed Camera (osm)\", 0, 0\r\n"
                "6.77348, 51.22769, \"Fixed Camera (osm 2)\", 0, 0\r\n";
    }
    MemoryUserSettingsStore store;
    store.Write(kSettingLanguage, language);
    store.Write(kSettingMapTileServer, "");
    QtDialogs dialogs;
    AppState state;
    state.programFolder = programFolder;
    frmMain main(state, store, dialogs);
    main.findChild<QPushButton*>(QStringLiteral("ButtonClassifyFiles"))->click();
    if (!BuildExportWorkList(state))
        return false;
    frmDuplicates window(state, main.Names(), store, dialogs, nullptr, true);
    QEventLoop searched;
    QObject::connect(&window, &frmDuplicates::SearchEnded, &searched, &QEventLoop::quit);
    QTimer::singleShot(10000, &searched, &QEventLoop::quit);
    window.show();
    searched.exec();
    // Under a window manager the window is sized in its own time.
    QEventLoop settle;
    QTimer::singleShot(QGuiApplication::platformName() == QLatin1String("xcb") ? 500 : 0, &settle,
                       &QEventLoop::quit);
    settle.exec();
    window.findChild<QTableView*>(QStringLiteral("DuplicatesGroupList"))->selectRow(0);
    window.repaint();
    const QString file = outputFolder + QStringLiteral("/duplicates-") +
                         QString::fromStdString(language) + QStringLiteral(".png");
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());
    return saved;
}

} // namespace rq
