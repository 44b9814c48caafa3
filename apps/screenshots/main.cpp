// SPDX-License-Identifier: GPL-3.0-or-later
// Saves PNG pictures of the program's windows on a copy of the shipped program folder, once
// per shipped language, so a reviewer can see every caption in place.
//   radarquill-screenshots SHIPPED_FOLDER OUTPUT_FOLDER [LANGUAGE,...]
// (the languages default to every shipped one).
// Each window has one function below; add a window by adding a function to kShots.
#include "DuplicatesShots.h"
#include "ExportWindowShots.h"
#include "MapEditShots.h"
#include "WindowManagerShots.h"
#include "core/AppState.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/MemoryUserSettingsStore.h"
#include "platform/TextFile.h"
#include "ui/add/frmAddOsm.h"
#include "ui/common/Dialogs.h"
#include "ui/export/frmDeviceExport.h"
#include "ui/import/frmImport.h"
#include "ui/main/frmMain.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/frmMap.h"
#include "ui/rename/frmRename.h"

#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QListView>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One language's run: a fresh program folder and settings store for every window.
struct ShotContext
{
    std::string shippedFolder;
    QString outputFolder;
    std::string language;
};

// A program folder of its own, copied from the shipped one, so nothing of the user's changes.
class ProgramFolderCopy
{
public:
    explicit ProgramFolderCopy(const std::string& shipped)
    {
        std::error_code ec;
        fs::copy(shipped, Path(), fs::copy_options::recursive, ec);
        if (ec)
            std::fprintf(stderr, "copying %s: %s\n", shipped.c_str(), ec.message().c_str());
    }
    std::string Path() const { return m_folder.path().toStdString(); }

private:
    QTemporaryDir m_folder;
};

bool Save(QWidget& window, const ShotContext& context, const QString& name)
{
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    const QString file = context.outputFolder + QStringLiteral("/") + name + QStringLiteral("-") +
                         QString::fromStdString(context.language) + QStringLiteral(".png");
    const bool saved = exposed && window.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());
    return saved;
}

// The main window over its own copy of the program folder, its files classified: what the map
// shots start from. The tile server is the one given ("" for none).
struct ClassifiedMain
{
    ClassifiedMain(const ShotContext& context, const std::string& tileServer)
        : folder(context.shippedFolder)
    {
        store.Write(rq::kSettingLanguage, context.language);
        store.Write(rq::kSettingMapTileServer, tileServer);
        state.programFolder = folder.Path();
        main.emplace(state, store, dialogs);
        main->findChild<QPushButton*>(QStringLiteral("ButtonClassifyFiles"))->click();
    }

    // The map's files of one list of the main window.
    std::vector<rq::MapFile> FilesOf(int list) const
    {
        std::vector<rq::MapFile> files;
        for (const rq::CatalogueEntry& entry : state.catalogue.List(list).Entries())
            files.push_back(rq::MapFileOfEntry(state, entry, list));
        return files;
    }

    ProgramFolderCopy folder;
    rq::MemoryUserSettingsStore store;
    rq::QtDialogs dialogs;
    rq::AppState state;
    std::optional<rq::frmMain> main;
};

bool ShootMainWindow(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingLanguage, context.language);
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = folder.Path();
    rq::frmMain window(state, store, dialogs);
    bool ok = Save(window, context, QStringLiteral("main"));

    // Classified, with one unclassified file selected, so the type lists and every button
    // that can be enabled show.
    window.findChild<QPushButton*>(QStringLiteral("ButtonClassifyFiles"))->click();
    QListView* typeList = window.List(1);
    if (typeList->model()->rowCount() > 0) {
        typeList->selectionModel()->select(typeList->model()->index(0, 0),
                                           QItemSelectionModel::Select);
        window.findChild<QPushButton*>(QStringLiteral("ButtonRemove1"))->click();
    }
    QListView* mainList = window.MainList();
    if (mainList->model()->rowCount() > 0)
        mainList->selectionModel()->select(mainList->model()->index(0, 0),
                                           QItemSelectionModel::Select);
    window.SetResultsValid(true);
    window.UpdateControlStates(false);
    ok = Save(window, context, QStringLiteral("main-classified")) && ok;
    // Grown: the lists take the room, the right-hand column keeps to the edge, the counts
    // have room for their words.
    window.resize(1100, 760);
    ok = Save(window, context, QStringLiteral("main-grown")) && ok;
    return ok;
}

// The import window before Start (with camera files to be deleted), after a text import that
// finished and after one with a line of an unknown type.
bool ShootImportWindow(const ShotContext& context)
{
    enum class Stage { Ready, Finished, Incomplete };
    bool ok = true;
    for (Stage stage : {Stage::Ready, Stage::Finished, Stage::Incomplete}) {
        ProgramFolderCopy folder(context.shippedFolder);
        const std::string program = folder.Path();
        std::error_code ec;
        fs::create_directories(program + "/asc", ec);
        fs::create_directories(program + "/import/ov2", ec);
        fs::create_directories(program + "/import/txt", ec);
        for (const char* name : {"Fixed_Camera_050", "Mobile_Camera_030", "my_points"})
            static_cast<void>(
                rq::WriteWholeFile(program + "/asc/" + name + ".asc", "0.1, 0.2, \"Camera\"\r\n"));
        // A fixture that cannot be written shows in the picture it was meant for.
        static_cast<void>(rq::WriteWholeFile(program + "/import/ov2/points.ov2", ""));
        std::string text = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
        for (int i = 0; i < 1200; ++i)
            text += std::to_string(i % 90) + ".5," + std::to_string(i % 45) + ".25," +
                    std::to_string(1 + i % 5) + "," + std::to_string(30 + 10 * (i % 4)) +
                    ",0,0\r\n";
        if (stage == Stage::Incomplete)
            text += "7.5,50.25,7,50,0,0\r\n";
        static_cast<void>(rq::WriteWholeFile(program + "/import/txt/cameras.txt", text));

        rq::MemoryUserSettingsStore store;
        store.Write(rq::kSettingLanguage, context.language);
        store.Write(rq::kSettingDemoMode, "0");
        rq::QtDialogs dialogs;
        rq::AppState state;
        state.programFolder = program;
        rq::frmMain main(state, store, dialogs);
        rq::frmImport window(state, main.Names(), &main, [&main] { main.ClearListBoxes(); });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QString name = QStringLiteral("import-ready");
        if (stage != Stage::Ready) {
            window.findChild<QRadioButton*>(QStringLiteral("OptionSource2"))->click();
            // The import runs as a job: the picture is of the window once it is over.
            QSignalSpy finished(&window, &rq::frmImport::RunFinished);
            window.findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
            if (window.RunInProgress() && !finished.wait(10000))
                return false;
            name = stage == Stage::Finished ? QStringLiteral("import-finished")
                                            : QStringLiteral("import-incomplete");
        }
        ok = Save(window, context, name) && ok;
    }
    return ok;
}

// The rename window on its own, and over the main window where it opens: beside the third
// unclassified entry.
// Add From OpenStreetMap: the area of a map view and the server; then an area it refuses,
// with the line that says why (nothing is asked of any server).
bool ShootAddFromOsmWindow(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingLanguage, context.language);
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = folder.Path();
    rq::frmMain window(state, store, dialogs);
    rq::frmAddOsm ask(window.Names(), store, QStringLiteral("47.1000,8.2000,47.5000,8.9000"),
                      &window);
    bool ok = Save(ask, context, QStringLiteral("add-osm"));
    ask.findChild<QLineEdit*>(QStringLiteral("EditOsmArea"))->setText(QStringLiteral("47.1,8.2"));
    ask.findChild<QPushButton*>(QStringLiteral("ButtonAskOverpass"))->click();
    ok = Save(ask, context, QStringLiteral("add-osm-refused")) && ok;
    return ok;
}

bool ShootRenameWindow(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingLanguage, context.language);
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = folder.Path();
    rq::frmMain window(state, store, dialogs);
    window.show();
    QListView* mainList = window.MainList();
    const int row = std::min(2, mainList->model()->rowCount() - 1);
    if (row < 0) {
        std::fprintf(stderr, "no camera file to rename\n");
        return false;
    }
    mainList->selectionModel()->setCurrentIndex(mainList->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect);
    rq::frmRename rename(mainList, row, state, window.Names(), &window);
    bool ok = Save(rename, context, QStringLiteral("rename"));
    {
        // A name that another camera file has is refused, and the window says why.
        rq::frmRename refused(mainList, row, state, window.Names(), &window);
        refused.findChild<QLineEdit*>(QStringLiteral("TextFileName"))
            ->setText(mainList->model()->index(0, 0).data().toString());
        refused.findChild<QPushButton*>(QStringLiteral("ButtonRename"))->click();
        ok = Save(refused, context, QStringLiteral("rename-refused")) && ok;
    }

    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(rename.geometry().topLeft()), rename.grab());
    painter.end();
    const QString file = context.outputFolder + QStringLiteral("/rename-beside-list-") +
                         QString::fromStdString(context.language) + QStringLiteral(".png");
    const bool saved = picture.save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());
    return saved && ok;
}

// The export window during a pass and the results window after it, in two modes.
bool ShootExportWindows(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    return rq::SaveExportWindowShots(folder.Path(), context.language, context.outputFolder);
}

// The map over every camera of the demonstration data, offline (no tile server: the plain
// background and its graticule), with the cameras of one cluster listed below.
bool ShootMapWindow(const ShotContext& context)
{
    ClassifiedMain shown(context, "");
    std::vector<rq::MapFile> files;
    for (int list = 0; list < rq::Catalogue::kListCount; ++list) {
        std::vector<rq::MapFile> ofList = shown.FilesOf(list);
        files.insert(files.end(), ofList.begin(), ofList.end());
    }
    rq::MapCameraSet cameras;
    rq::LoadMapCameras(files, *shown.state.settings, cameras);
    rq::frmMap window(std::move(cameras), shown.main->Names(), shown.store);
    window.resize(1000, 720);
    window.show();
    // A window manager maps and sizes the window in its own time; the canvas's items are
    // only where they will be drawn once it has.
    QEventLoop settle;
    QTimer::singleShot(QGuiApplication::platformName() == QLatin1String("xcb") ? 500 : 0, &settle,
                       &QEventLoop::quit);
    settle.exec();
    window.Canvas()->FitCameras();
    window.Canvas()->repaint();
    // The biggest cluster's cameras in the list. Its place is copied at once: every repaint
    // rebuilds the canvas's items, so nothing may point into them across one.
    std::optional<QPointF> biggest;
    {
        const auto& items = window.Canvas()->Items();
        const auto it =
            std::max_element(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a.count < b.count; });
        if (it != items.end())
            biggest = QPointF(it->px, it->py);
    }
    if (biggest)
        window.Canvas()->ClickAt(*biggest);
    bool ok = Save(window, context, QStringLiteral("map"));
    // Closer in, where single markers and their arrows show.
    if (biggest) {
        window.Canvas()->ZoomBy(4, *biggest);
        window.Canvas()->repaint();
    }
    ok = Save(window, context, QStringLiteral("map-close")) && ok;
    // A single camera clicked: ringed on the map, its row selected below.
    std::optional<QPointF> single;
    {
        const auto& items = window.Canvas()->Items();
        const QPointF middle(window.Canvas()->width() / 2.0, window.Canvas()->height() / 2.0);
        double best = 1e18;
        for (const auto& item : items) {
            const double d = QLineF(middle, QPointF(item.px, item.py)).length();
            if (item.count == 1 && d < best) {
                best = d;
                single = QPointF(item.px, item.py);
            }
        }
    }
    if (single) {
        window.Canvas()->ClickAt(*single);
        window.Canvas()->repaint();
    }
    ok = Save(window, context, QStringLiteral("map-highlight")) && ok;
    return ok && single.has_value();
}

// The fixed cameras on the map, then the cameras of an add (the mobile ones here) shown at
// once, where the view was.
bool ShootMapAdded(const ShotContext& context)
{
    ClassifiedMain shown(context, "");
    rq::MapCameraSet cameras;
    rq::LoadMapCameras(shown.FilesOf(1), *shown.state.settings, cameras);
    rq::frmMap window(std::move(cameras), shown.main->Names(), shown.store);
    window.resize(1000, 720);
    window.show();
    QEventLoop settle;
    QTimer::singleShot(QGuiApplication::platformName() == QLatin1String("xcb") ? 500 : 0, &settle,
                       &QEventLoop::quit);
    settle.exec();
    window.Canvas()->FitCameras();
    const std::size_t before = window.Cameras().Size();
    window.AddFiles(shown.FilesOf(5), *shown.state.settings);
    window.Canvas()->repaint();
    const bool ok = Save(window, context, QStringLiteral("map-added"));
    return ok && window.Cameras().Size() > before;
}

// The map when its tile server cannot be reached (a port of this machine where nothing
// listens): the notice in the window's bar says so and why.
bool ShootMapOffline(const ShotContext& context)
{
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    ClassifiedMain shown(context, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    rq::MapCameraSet cameras;
    rq::LoadMapCameras(shown.FilesOf(1), *shown.state.settings, cameras);
    bool ok = false;
    {
        rq::frmMap window(std::move(cameras), shown.main->Names(), shown.store);
        window.resize(1000, 720);
        window.show();
        auto* notice = window.findChild<QLabel*>(QStringLiteral("LabelMapNotice"));
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (notice && notice->isVisible())
                wait.quit();
        });
        poll.start(50);
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        wait.exec();
        ok = notice && notice->isVisible();
        if (!ok)
            std::fprintf(stderr, "the offline notice did not come\n");
        ok = Save(window, context, QStringLiteral("map-offline")) && ok;
    }
    qputenv("XDG_CACHE_HOME", oldCache);
    return ok;
}

bool ShootDuplicatesWindow(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    return rq::SaveDuplicatesShot(folder.Path(), context.language, context.outputFolder);
}

bool ShootMapEditMode(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    return rq::SaveMapEditShot(folder.Path(), context.language, context.outputFolder);
}

// The Export For Device window as it opens on the demonstration tree, GPX chosen, with the
// main window's Leave out duplicates on (its box here shows it).
bool ShootDeviceExportWindow(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingDeviceFormat, "gpx");
    store.Write(rq::kSettingDeviceTarget, folder.Path() + "/cameras.gpx");
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = folder.Path();
    rq::ReloadData(state, store);
    state.exportLeaveOutDuplicates = true;
    rq::cNamesClass names;
    names.SetPath(rq::LanguageFolder(folder.Path()));
    names.SetSection("Radarquill");
    names.SetLanguage(context.language);
    names.SetEnabled(
        rq::FindFileIgnoringCase(folder.Path() + "/lang", context.language + ".ini").has_value());
    rq::frmDeviceExport window(state, names, store, dialogs, nullptr);
    return Save(window, context, QStringLiteral("device-export"));
}

// The same windows under a window manager, on an X11 display (QT_QPA_PLATFORM=xcb).
bool ShootUnderWindowManager(const ShotContext& context)
{
    ProgramFolderCopy folder(context.shippedFolder);
    return rq::SaveWindowManagerShots(folder.Path(), context.language, context.outputFolder);
}

const std::vector<std::function<bool(const ShotContext&)>> kShots = {
    ShootMainWindow,         ShootImportWindow,     ShootRenameWindow, ShootExportWindows,
    ShootDeviceExportWindow, ShootMapWindow,        ShootMapAdded,     ShootUnderWindowManager,
    ShootMapEditMode,        ShootDuplicatesWindow, ShootMapOffline,   ShootAddFromOsmWindow,
};

void UseDarkPalette(QApplication& app)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    app.setPalette(dark);
}

std::vector<std::string> ShippedLanguages(const std::string& shippedFolder)
{
    std::vector<std::string> languages = {"English"};
    for (const std::string& file : rq::ListFilesWildcard(shippedFolder + "/lang", "*.ini").names) {
        std::string language = rq::ProperCase(file.substr(0, file.size() - 4));
        if (!rq::EqualsIgnoringCase(language, "English"))
            languages.push_back(language);
    }
    std::sort(languages.begin() + 1, languages.end());
    return languages;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // RADARQUILL_SCREENSHOT_DARK=1: the windows in a dark palette, as a dark desktop theme
    // gives them, to see that every colour of their own follows it.
    if (qEnvironmentVariableIntValue("RADARQUILL_SCREENSHOT_DARK") == 1)
        UseDarkPalette(app);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: radarquill-screenshots SHIPPED_FOLDER OUTPUT_FOLDER [LANGUAGE,...]\n");
        return 2;
    }
    ShotContext context{argv[1], QString::fromLocal8Bit(argv[2]), {}};
    std::error_code ec;
    fs::create_directories(argv[2], ec);
    bool ok = true;
    const QStringList chosen =
        argc == 4 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','), Qt::SkipEmptyParts)
                  : QStringList();
    for (const std::string& language : ShippedLanguages(context.shippedFolder)) {
        if (!chosen.isEmpty() &&
            !chosen.contains(QString::fromStdString(language), Qt::CaseInsensitive))
            continue;
        context.language = language;
        for (const auto& shot : kShots)
            ok = shot(context) && ok;
    }
    return ok ? 0 : 1;
}
