// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowManagerShots.h"

#include "core/AppState.h"
#include "core/Classification.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "platform/MemoryUserSettingsStore.h"
#include "ui/common/Dialogs.h"
#include "ui/export/frmDeviceExport.h"
#include "ui/export/frmExport.h"
#include "ui/import/frmImport.h"
#include "ui/main/frmMain.h"
#include "ui/rename/frmRename.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace rq {

namespace {

// The window manager maps, frames and moves windows in its own time.
void LetTheWindowManagerWork(int milliseconds = 700)
{
    QTest::qWait(milliseconds);
}

// Grabs an area of the screen in place of the widget, because QWidget::grab would leave out the
// frame that the window manager draws. Whatever covers the area is in the picture too. Without a
// primary screen it reports a failure.
bool SaveScreen(const QRect& area, const QString& outputFolder, const QString& name,
                const std::string& language)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString file = outputFolder + QStringLiteral("/") + name + QStringLiteral("-") +
                         QString::fromStdString(language) + QStringLiteral(".png");
    const bool saved =
        screen && screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());
    return saved;
}

// Level with the entry and just left of the list, as a user sees it with the frame drawn.
bool CheckRenamePlacement(const frmRename& rename, const QListView& mainList, int row,
                          const std::string& language)
{
    // visualRect answers in viewport coordinates, so the line is mapped to the screen through the
    // viewport and not through the list itself, whose own frame would shift it.
    const QRect line = mainList.visualRect(mainList.model()->index(row, 0));
    const int lineTop = mainList.viewport()->mapToGlobal(line.topLeft()).y();
    const int textTop =
        rename.findChild<QLineEdit*>(QStringLiteral("TextFileName"))->mapToGlobal(QPoint()).y();
    // QRect::right() is the last column inside the rectangle, hence the 1. A frame at 100 that is
    // 200 wide has right() 299 and ends at 300, which passes when the list starts at 303.
    const int frameRight = rename.frameGeometry().right() + 1;
    const int listLeft = mainList.mapToGlobal(QPoint()).x();
    const bool level = textTop == lineTop && frameRight == listLeft - 3;
    std::printf("%s rename placement (%s): text box top %d, entry top %d; frame ends at %d, "
                "list starts at %d; frame %d px above the client area\n",
                level ? "ok" : "FAILED", language.c_str(), textTop, lineTop, frameRight, listLeft,
                rename.geometry().top() - rename.frameGeometry().top());
    return level;
}

} // namespace

bool SaveWindowManagerShots(const std::string& programFolder, const std::string& language,
                            const QString& outputFolder)
{
    // Other platforms count as a success, so a caller can run this everywhere without a false
    // alarm.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    std::error_code ec;
    std::filesystem::create_directories(programFolder + "/asc", ec);
    MemoryUserSettingsStore store;
    store.Write(kSettingLanguage, language);
    store.Write(kSettingDemoMode, "0");
    // Camera files in the normal tree, so that the import window has files to name.
    for (const auto& entry :
         std::filesystem::directory_iterator(programFolder + "/demo/asc_demo", ec))
        std::filesystem::copy(entry.path(),
                              programFolder + "/asc/" + entry.path().filename().string(), ec);
    QtDialogs dialogs;
    AppState state;
    state.programFolder = programFolder;
    frmMain window(state, store, dialogs);
    window.move(40, 40);
    window.show();
    // The frame has to be there before the picture, since frameGeometry gives the area to grab.
    LetTheWindowManagerWork();
    bool ok = SaveScreen(window.frameGeometry(), outputFolder, QStringLiteral("wm-main"), language);

    QListView* mainList = window.MainList();
    // The third entry, or the last one of a shorter list: 5 entries give row 2, 2 entries give row
    // 1, and an empty list gives -1, which is reported as a failure below.
    const int row = std::min(2, mainList->model()->rowCount() - 1);
    if (row >= 0) {
        mainList->selectionModel()->setCurrentIndex(mainList->model()->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect);
        frmRename rename(mainList, row, state, window.Names(), &window);
        rename.show();
        LetTheWindowManagerWork();
        // The check stands first in the expression, so it runs and prints its measurements even
        // after an earlier picture failed.
        ok = CheckRenamePlacement(rename, *mainList, row, language) && ok;
        // The smallest rectangle around both frames, so that the picture shows the rename box next
        // to its list.
        ok = SaveScreen(window.frameGeometry().united(rename.frameGeometry()), outputFolder,
                        QStringLiteral("wm-rename"), language) &&
             ok;
        rename.close();
    } else {
        std::printf("FAILED no camera file to rename\n");
        ok = false;
    }

    {
        // The callback holds a reference to the main window, which outlives the import window
        // because this scope ends first.
        frmImport import(state, window.Names(), &window, [&window] { window.ClearListBoxes(); });
        import.show();
        LetTheWindowManagerWork();
        ok = SaveScreen(import.frameGeometry(), outputFolder, QStringLiteral("wm-import"),
                        language) &&
             ok;
        import.close();
    }

    PerType<bool> autoFlags;
    autoFlags.fill(true);
    // Classified again here, before BuildExportWorkList makes the export's list from the same
    // state.
    ClassifyFiles(state.catalogue, *state.settings, autoFlags);
    std::filesystem::create_directories(SpeedCameraTextFolder(state), ec);
    if (BuildExportWorkList(state)) {
        frmExport progress(state, window.Names(), store, &window);
        progress.SetExportFileName(SpeedCameraTextFile(state));
        bool shot = false;
        QObject::connect(&progress, &frmExport::ProgressShown, [&](int value) {
            if (!shot && value >= 100) {
                // Set before the wait below, which runs the event loop: the pass may report
                // progress again meanwhile, and the nested call must not take a second picture.
                shot = true;
                LetTheWindowManagerWork(300);
                // Taken inside the handler because exec below returns only after the export window
                // has closed.
                ok = SaveScreen(progress.frameGeometry(), outputFolder, QStringLiteral("wm-export"),
                                language) &&
                     ok;
            }
        });
        progress.exec();
        // A pass that never reported 100 took no picture, and that makes the whole run fail.
        ok = shot && ok;

        // Export For Device over the main window with Leave out duplicates on: both boxes say so.
        state.exportLeaveOutDuplicates = true;
        window.findChild<QCheckBox*>(QStringLiteral("CheckLeaveOutDuplicates"))->setChecked(true);
        frmDeviceExport device(state, window.Names(), store, dialogs, &window);
        device.show();
        LetTheWindowManagerWork();
        // Both frames in one picture, so that the check box of the main window can be compared
        // with the device window.
        ok = SaveScreen(window.frameGeometry().united(device.frameGeometry()), outputFolder,
                        QStringLiteral("wm-device"), language) &&
             ok;
        device.close();
    }
    return ok;
}

} // namespace rq
