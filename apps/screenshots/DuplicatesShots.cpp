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

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace rq {

// Takes two pictures of the duplicates window, one with its search finished and one with a search
// running. It writes a second source of cameras, classifies through the main window's button,
// builds the export work list in the shared AppState and opens the window on that state. The
// search is then swapped for one that blocks until it is stopped, which holds the running state
// still for the second picture. Success needs both pictures saved and the second search ended.
bool SaveDuplicatesShot(const std::string& programFolder, const std::string& language,
                        const QString& outputFolder)
{
    // Cameras of the shipped fixed-camera file again, a few metres off, from another source.
    {
        // The inner scope closes the stream, so the lines are written out before the files are
        // classified below.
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
    // Connected before the window is shown, so that a search that ends quickly is not missed. The
    // timer below ends the wait after ten seconds if the signal never comes.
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
    bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());

    // A search under way: Search has become Cancel. This one waits for the window to stop it.
    window.SetSearch(
        [](const DuplicatesRequest&, std::stop_token stop, const JobProgressCallback& progress) {
            if (progress)
                progress(JobProgress{40, 100, 0});
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate stays false and nothing notifies, so only a stop request ends this
            // wait. The plain std::condition_variable has no wait that takes a stop token.
            never.wait(lock, stop, [] { return false; });
            DuplicatesResult stopped;
            stopped.failure = Failure{FailureKind::Stopped, {}};
            return stopped;
        });
    window.StartSearch();
    QEventLoop progressed;
    // This search does not end by itself, so there is no end signal to wait for; a fixed 300 ms
    // lets the window show the reported progress.
    QTimer::singleShot(300, &progressed, &QEventLoop::quit);
    progressed.exec();
    window.repaint();
    const QString searching = outputFolder + QStringLiteral("/duplicates-searching-") +
                              QString::fromStdString(language) + QStringLiteral(".png");
    const bool searchingSaved = window.isVisible() && window.grab().save(searching);
    std::printf("%s %s\n", searchingSaved ? "saved" : "FAILED",
                searching.toLocal8Bit().constData());
    QEventLoop stopped;
    QObject::connect(&window, &frmDuplicates::SearchEnded, &stopped, &QEventLoop::quit);
    QTimer::singleShot(10000, &stopped, &QEventLoop::quit);
    window.findChild<QPushButton*>(QStringLiteral("ButtonDuplicatesSearch"))->click();
    stopped.exec();
    // If the loop above was left by its timer, the search still counts as running and the result
    // is false.
    saved = saved && searchingSaved && !window.Searching();
    return saved;
}

} // namespace rq
