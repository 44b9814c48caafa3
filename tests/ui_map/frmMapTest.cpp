// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/frmMap.h"

#include "LocalTileServer.h"
#include "localisation/IniFile.h"
#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "platform/MemoryUserSettingsStore.h"
#include "platform/TextFile.h"
#include "support/TempFolder.h"
#include "ui/common/UiText.h"
#include "ui/map/CameraListModel.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapLegend.h"
#include "ui/map/MapRenderer.h"
#include "ui/map/TileFetcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <tuple>

namespace rq {
namespace {

// Cameras around the centre of the world, so that the view "0 0 1" shows them: two markers
// and a cluster of two.
MapCameraSet SomeCameras()
{
    MapCameraSet set;
    const std::uint32_t fixed = set.AddFile({"/x/Fixed_50.asc", "Fixed_50.asc", 1, "50"});
    const std::uint32_t mobile = set.AddFile({"/x/Mobile_30.asc", "Mobile_30.asc", 5, "30"});
    set.Add(fixed, 3, 1, 40.0, 40.0, {"40.0", "40.0", "\"A\"", "1", "90"}, false);
    set.Add(mobile, 7, 5, -40.0, -40.0, {"-40.0", "-40.0", "\"B\"", "0", "0"}, false);
    set.Add(mobile, 8, 5, -40.0, 40.0, {"-40.0", "40.0", "\"C\"", "0", "0"}, false);
    // Too close to C to be told apart below zoom 10 or so: the two are a cluster.
    set.Add(mobile, 9, 5, -40.001, 40.0, {"-40.001", "40.0", "\"D\"", "0", "0"}, false);
    return set;
}

class MapWindowTest : public ::testing::Test
{
protected:
    MapWindowTest()
    {
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(m_cache.Path()));
        store.Write(kSettingMapTileServer, server.UrlTemplate().toStdString());
        store.Write(kSettingMapView, "0.000000 0.000000 1");
    }
    ~MapWindowTest() override
    {
        window.reset();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    frmMap& Open(MapCameraSet cameras = SomeCameras())
    {
        window = std::make_unique<frmMap>(std::move(cameras), names, store);
        window->resize(700, 520);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    QImage Frame() const { return window->Canvas()->grab().toImage(); }

    // Where the tile at zoom 1 (x, y) shows on the canvas, by its centre.
    QPoint TileCentre(int x, int y) const
    {
        const MapViewport view = window->Canvas()->Viewport();
        return QPoint(int(view.PixelX((x + 0.5) / 2.0)), int(view.PixelY((y + 0.5) / 2.0)));
    }

    test::TempFolder m_cache;
    QByteArray m_oldCache;
    test::LocalTileServer server;
    MemoryUserSettingsStore store;
    cNamesClass names;
    std::unique_ptr<frmMap> window;
};

// The four tiles of zoom 1 are asked for, two at a time at most, with the program's name as
// User-Agent; the tiles that came are drawn, the refused one leaves the plain background, and
// the one that never answers holds up nothing.
TEST_F(MapWindowTest, AsksForTheRightTilesTwoAtATime)
{
    server.AnswerNotFound(QStringLiteral("/1/0/0.png"));
    server.NeverAnswer(QStringLiteral("/1/1/1.png"));
    store.Write(kSettingMapLegend, "0"); // the tiles' pixels seen, not the legend over them
    frmMap& map = Open();
    EXPECT_EQ(map.Canvas()->Viewport().zoom, 1);
    QTRY_COMPARE(server.Requests(), 4);
    QTRY_VERIFY(map.Tiles()->Cached({1, 0, 1}) != nullptr);
    QTRY_VERIFY(map.Tiles()->Cached({0, 1, 1}) != nullptr);
    QStringList paths = server.Paths();
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"/1/0/0.png", "/1/0/1.png", "/1/1/0.png", "/1/1/1.png"}));
    EXPECT_LE(server.MostOpen(), TileFetcher::kMaxRequests);
    EXPECT_LE(map.Tiles()->MostRequestsUnderWay(), TileFetcher::kMaxRequests);
    EXPECT_EQ(server.LastUserAgent(), TileFetcher::UserAgent().toLatin1());
    EXPECT_TRUE(TileFetcher::UserAgent().startsWith(QStringLiteral("Radarquill/")));

    const QImage frame = Frame();
    EXPECT_EQ(frame.pixel(TileCentre(1, 0)), test::LocalTileServer::kTileColour);
    EXPECT_EQ(frame.pixel(TileCentre(0, 1)), test::LocalTileServer::kTileColour);
    EXPECT_NE(frame.pixel(TileCentre(0, 0)), test::LocalTileServer::kTileColour);
    EXPECT_NE(frame.pixel(TileCentre(1, 1)), test::LocalTileServer::kTileColour);

    // Drawing again asks for nothing: what came is at hand, what failed is not asked again,
    // and the silent one is still under way.
    map.Canvas()->repaint();
    QTest::qWait(100);
    EXPECT_EQ(server.Requests(), 4);
}

// Tiles that cannot be had are said in the window, with why; the notice goes when one comes.
TEST_F(MapWindowTest, ANoticeSaysWhenTilesCannotBeHadUntilOneComes)
{
    for (const char* path : {"/1/0/0.png", "/1/0/1.png", "/1/1/0.png", "/1/1/1.png"})
        server.AnswerNotFound(QString::fromLatin1(path));
    frmMap& map = Open();
    auto* notice = map.findChild<QLabel*>(QStringLiteral("LabelMapNotice"));
    ASSERT_NE(notice, nullptr);
    QTRY_VERIFY(notice->isVisible());
    EXPECT_TRUE(
        notice->text().startsWith(QStringLiteral("Map tiles could not be loaded: HTTP 404")))
        << notice->text().toStdString();
    // However long the reason, the window keeps its size (the reason whole in the tooltip).
    EXPECT_LE(map.minimumSizeHint().width(), 700);
    EXPECT_EQ(notice->toolTip(), notice->text());
    // Another server whose tiles come: the notice goes.
    test::LocalTileServer good;
    map.Tiles()->SetTemplate(good.UrlTemplate());
    map.Canvas()->update();
    QTRY_VERIFY(!notice->isVisible());
}

// A second window (a fetcher of its own) takes the tiles that came from the disk cache.
TEST_F(MapWindowTest, TilesComeFromTheDiskCacheTheSecondTime)
{
    Open();
    QTRY_COMPARE(server.Requests(), 4);
    QTRY_VERIFY(window->Tiles()->Cached({1, 1, 1}) != nullptr);
    window->close();
    window.reset();
    Open();
    QTRY_VERIFY(window->Tiles()->Cached({0, 0, 1}) != nullptr);
    QTRY_VERIFY(window->Tiles()->Cached({1, 1, 1}) != nullptr);
    EXPECT_EQ(server.Requests(), 4);
    for (const QString& path : server.Paths())
        EXPECT_EQ(server.RequestsFor(path), 1) << path.toStdString();
}

// With the server gone, the map still draws every marker over the graticule at once.
TEST_F(MapWindowTest, MarkersWithTheServerGone)
{
    server.Shut();
    store.Write(kSettingMapLegend, "0");
    frmMap& map = Open();
    map.Canvas()->repaint();
    const QImage frame = Frame();
    const auto& items = map.Canvas()->Items();
    ASSERT_EQ(items.size(), 3u);
    for (const MapItem& item : items) {
        if (item.count != 1)
            continue;
        const MapCamera& camera = map.Cameras().Cameras()[map.Index().CamerasOf(item)[0]];
        EXPECT_EQ(QColor(frame.pixel(int(item.px), int(item.py))), MarkerColour(camera.type));
    }
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const MapItem& item) { return item.count == 2; }),
              1);
    QTRY_COMPARE(map.Tiles()->RequestsUnderWay(), 0);
    // No answer three times in a row: no more requests for a while, wherever the map goes.
    EXPECT_TRUE(map.Tiles()->Paused());
    const int made = map.Tiles()->RequestsMade();
    map.Canvas()->ZoomBy(3);
    map.Canvas()->repaint();
    QTest::qWait(50);
    EXPECT_EQ(map.Tiles()->RequestsMade(), made);
    map.Canvas()->ZoomBy(-3);
    map.Canvas()->repaint();
    EXPECT_EQ(QColor(Frame().pixel(TileCentre(0, 0))).alpha(), 255);
    EXPECT_NE(Frame().pixel(TileCentre(0, 0)), test::LocalTileServer::kTileColour);
}

TEST_F(MapWindowTest, NoTileServerAsksForNothing)
{
    store.Write(kSettingMapTileServer, "");
    frmMap& map = Open();
    map.Canvas()->repaint();
    QTest::qWait(100);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_FALSE(map.Tiles()->Enabled());
    EXPECT_EQ(frmMap::Attribution(store, QString()), QString());
    EXPECT_EQ(frmMap::Attribution(store, QString::fromLatin1(kDefaultTileServer)),
              QStringLiteral("\u00a9 OpenStreetMap contributors"));
}

// Tile replies are bounded: a body past 1 MB is cut off (with or without its length said
// first), a picture past 512 pixels a side is refused before it is decoded, and only http and
// https templates fetch (a file:// one once read a FIFO and hung the window). Each refused
// tile is not asked for again; a good one beside them still comes.
TEST_F(MapWindowTest, TileRepliesAreBounded)
{
    // A good tile with bytes after its end, which a decoder passes over: only the cap refuses it.
    const QByteArray big =
        test::LocalTileServer::Png(256, 256) + QByteArray(int(TileFetcher::kMostReplyBytes), '\0');
    server.AnswerBody(QStringLiteral("/1/0/0.png"), big);
    server.AnswerBody(QStringLiteral("/1/0/1.png"), big, false);
    server.AnswerBody(QStringLiteral("/1/1/0.png"), test::LocalTileServer::Png(513, 256));
    TileFetcher tiles(server.UrlTemplate(), QString());
    const TileNumber refused[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
    for (const TileNumber& tile : refused)
        tiles.Tile(tile);
    tiles.Tile({1, 1, 1});
    tiles.StartRequests();
    QTRY_VERIFY(tiles.Cached({1, 1, 1}) != nullptr);
    QTRY_COMPARE(tiles.RequestsUnderWay(), 0);
    for (const TileNumber& tile : refused) {
        SCOPED_TRACE(testing::Message() << tile.x << "/" << tile.y);
        EXPECT_EQ(tiles.Cached(tile), nullptr);
        tiles.Tile(tile);
    }
    tiles.StartRequests();
    EXPECT_EQ(tiles.RequestsMade(), 4);
    EXPECT_FALSE(tiles.Paused());

    for (const char* address :
         {"file:///tmp/{z}/{x}/{y}.png", "ftp://127.0.0.1/{z}/{x}/{y}", "/tmp/{z}/{x}/{y}.png",
          "data:image/png;base64,{z}", "http:/tmp/{z}/{x}/{y}.png"}) {
        SCOPED_TRACE(address);
        TileFetcher other(QString::fromLatin1(address), QString());
        EXPECT_FALSE(other.Enabled());
        other.Tile({0, 0, 1});
        other.StartRequests();
        EXPECT_EQ(other.RequestsMade(), 0);
    }
    EXPECT_TRUE(TileFetcher::IsFetchableTemplate(QStringLiteral("HTTPS://tile.example/{z}")));
}

// The disk cache never writes through a link: a linked cache folder (or the folder above it)
// gets no disk cache, and links planted inside it are removed, what they point to untouched.
TEST_F(MapWindowTest, TheTileCacheNeverWritesThroughALink)
{
    test::TempFolder elsewhere;
    elsewhere.Write("keep.txt", "mine");
    const QString base = QString::fromStdString(m_cache.Path());
    ASSERT_TRUE(QFile::link(QString::fromStdString(elsewhere.Path()), base + "/linked"));
    EXPECT_FALSE(TileFetcher::PrepareCacheFolder(base + "/linked"));
    EXPECT_FALSE(TileFetcher::PrepareCacheFolder(base + "/linked/tiles"));

    m_cache.MakeFolder("real/tiles/data8");
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(elsewhere.Path()), base + "/real/tiles/data8/planted"));
    {
        TileFetcher tiles(server.UrlTemplate(), base + "/real/tiles");
        EXPECT_TRUE(tiles.HasDiskCache());
        tiles.Tile({0, 0, 1});
        tiles.StartRequests();
        QTRY_VERIFY(tiles.Cached({0, 0, 1}) != nullptr);
    }
    EXPECT_FALSE(QFileInfo(base + "/real/tiles/data8/planted").isSymLink());
    TileFetcher linked(server.UrlTemplate(), base + "/linked/tiles");
    EXPECT_FALSE(linked.HasDiskCache());
    linked.Tile({0, 0, 1});
    linked.StartRequests();
    QTRY_VERIFY(linked.Cached({0, 0, 1}) != nullptr);
    EXPECT_EQ(QDir(QString::fromStdString(elsewhere.Path()))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"keep.txt"});
}

// A click on a marker lists its camera; on a cluster, all of the cluster's.
TEST_F(MapWindowTest, ClickListsTheCameras)
{
    store.Write(kSettingMapTileServer, "");
    frmMap& map = Open();
    map.Canvas()->repaint();
    const auto items = map.Canvas()->Items();
    ASSERT_EQ(items.size(), 3u);
    const auto a = std::find_if(items.begin(), items.end(), [&](const MapItem& item) {
        return map.Cameras().Cameras()[map.Index().CamerasOf(item)[0]].line == 3;
    });
    ASSERT_NE(a, items.end());
    QTest::mouseClick(map.Canvas(), Qt::LeftButton, {}, QPoint(int(a->px) + 2, int(a->py)));
    CameraListModel* list = map.List();
    ASSERT_EQ(list->rowCount(), 1);
    const auto cell = [list](int column) {
        return list->data(list->index(0, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(CameraListModel::File), QStringLiteral("Fixed_50.asc"));
    EXPECT_EQ(cell(CameraListModel::Line), QStringLiteral("3"));
    EXPECT_EQ(cell(CameraListModel::Name), QStringLiteral("A"));
    EXPECT_EQ(cell(CameraListModel::Type), QStringLiteral("Fixed Speed Camera"));
    EXPECT_EQ(cell(CameraListModel::Speed), QStringLiteral("50"));
    EXPECT_EQ(cell(CameraListModel::Direction), QString::fromUtf8("one way, 90\u00b0"));

    const auto cluster = std::find_if(items.begin(), items.end(),
                                      [](const MapItem& item) { return item.count == 2; });
    ASSERT_NE(cluster, items.end());
    QTest::mouseClick(map.Canvas(), Qt::LeftButton, {},
                      QPoint(int(cluster->px), int(cluster->py) - 3));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->data(list->index(0, CameraListModel::Line), Qt::DisplayRole).toString(),
              QStringLiteral("8"));
    EXPECT_EQ(list->data(list->index(1, CameraListModel::Line), Qt::DisplayRole).toString(),
              QStringLiteral("9"));
    // A click beside everything leaves the list as it was.
    QTest::mouseClick(map.Canvas(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(list->rowCount(), 2);
    // A drag pans and lists nothing new.
    const WorldPoint before = map.Canvas()->Viewport().centre;
    QTest::mousePress(map.Canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(map.Canvas(), QPoint(140, 100));
    QTest::mouseRelease(map.Canvas(), Qt::LeftButton, {}, QPoint(160, 100));
    EXPECT_LT(map.Canvas()->Viewport().centre.x, before.x);
}

// Keys and buttons zoom; Home fits; the size and last view are kept when the window closes.
TEST_F(MapWindowTest, ZoomFitAndRememberedView)
{
    store.Write(kSettingMapTileServer, "");
    frmMap& map = Open();
    MapCanvas* canvas = map.Canvas();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Plus);
    EXPECT_EQ(canvas->Viewport().zoom, 2);
    QTest::keyClick(canvas, Qt::Key_Minus);
    QTest::keyClick(canvas, Qt::Key_Minus);
    EXPECT_EQ(canvas->Viewport().zoom, 0);
    QTest::keyClick(canvas, Qt::Key_Minus);
    EXPECT_EQ(canvas->Viewport().zoom, 0);
    map.findChild<QPushButton*>(QStringLiteral("ButtonMapZoomIn"))->click();
    EXPECT_EQ(canvas->Viewport().zoom, 1);
    canvas->SetView(ToWorld(100.0, -60.0), 9);
    QTest::keyClick(canvas, Qt::Key_Home);
    canvas->repaint();
    EXPECT_FALSE(canvas->Items().empty());
    const MapViewport fitted = canvas->Viewport();
    for (const MapItem& item : canvas->Items()) {
        EXPECT_GE(item.px, 0.0);
        EXPECT_LE(item.px, fitted.width);
    }

    canvas->SetView(ToWorld(-40.0, 40.0), 6);
    window->resize(640, 480);
    window->close();
    EXPECT_TRUE(store.Read(kSettingMapGeometry).has_value());
    EXPECT_EQ(store.Read(kSettingMapView), "-40.000000 40.000000 6");
    window.reset();
    // Opened again: a view that shows only some of the cameras gives way to one of all.
    Open();
    EXPECT_LT(window->Canvas()->Viewport().zoom, 6);
    // Still open when it goes (its owner closed): the view is kept too.
    window->Canvas()->SetView(ToWorld(40.0, 40.0), 7);
    window.reset();
    EXPECT_EQ(store.Read(kSettingMapView), "40.000000 40.000000 7");
    // A view that shows every camera is back.
    store.Write(kSettingMapView, "1.000000 0.000000 1");
    Open();
    EXPECT_EQ(window->Canvas()->Viewport().zoom, 1);
    EXPECT_NEAR(ToLonLat(window->Canvas()->Viewport().centre).lon, 1.0, 1e-6);
}

// Escape and Ctrl+W close the map; after the Tile Server dialog the keys act on the map again.
TEST_F(MapWindowTest, EscapeAndCtrlWCloseAndTheCanvasHasTheKeysAfterTheDialog)
{
    store.Write(kSettingMapTileServer, "");
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        frmMap& map = Open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
        QTest::keySequence(&map, keys);
        EXPECT_FALSE(map.isVisible());
        window.reset();
    }
    frmMap& map = Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Clicked, the button takes the focus; the map takes it back.
    auto* button = map.findChild<QPushButton*>(QStringLiteral("ButtonMapTileServer"));
    button->setFocus(Qt::MouseFocusReason);
    button->click();
    EXPECT_EQ(map.focusWidget(), map.Canvas());
}

// The Tile Server dialog takes only http and https addresses: a file:// one (which would read
// whatever stands there, a FIFO hanging the window) is refused with a message naming it, and
// the dialog asks again with it as typed; one stored by hand is said in the notice line.
TEST_F(MapWindowTest, TheTileServerDialogRefusesAnythingButHttp)
{
    const std::string stored = "file:///tmp/{z}/{x}/{y}.png";
    store.Write(kSettingMapTileServer, stored);
    frmMap& map = Open();
    auto* notice = map.findChild<QLabel*>(QStringLiteral("LabelMapNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("http:// or https://")))
        << notice->text().toStdString();

    // Answers the dialogs as they come: the address, the refusal, then the address again.
    const auto answer = [&map](const QString& address, QStringList& seen) {
        int step = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* input = qobject_cast<QInputDialog*>(modal);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (input && step == 0) {
                input->setTextValue(address);
                input->accept();
                step = 1;
            } else if (box && step == 1) {
                seen << box->text();
                box->accept();
                step = 2;
            } else if (input && step == 2) {
                seen << input->textValue();
                input->reject();
                step = 3;
            }
        });
        driver.start(10);
        map.findChild<QPushButton*>(QStringLiteral("ButtonMapTileServer"))->click();
    };

    const QString fifo = QStringLiteral("file:///dev/zero/{z}/{x}/{y}.png");
    QStringList seen;
    answer(fifo, seen);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0],
              QStringLiteral("The tile server was not changed: only an address that begins "
                             "with http:// or https:// can serve map tiles.\n\n") +
                  fifo);
    EXPECT_EQ(seen[1], fifo);
    EXPECT_EQ(store.Read(kSettingMapTileServer), stored);

    seen.clear();
    answer(server.UrlTemplate(), seen);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(store.Read(kSettingMapTileServer), server.UrlTemplate().toStdString());
    EXPECT_FALSE(notice->isVisible());
}

// The Direction column in words; what the file says stands in the tooltip.
TEST_F(MapWindowTest, TheDirectionColumnSaysItInWords)
{
    MapCameraSet set;
    const std::uint32_t file = set.AddFile({"/x/Fixed_50.asc", "Fixed_50.asc", 1, "50"});
    set.Add(file, 1, 1, 4.0, 52.0, {"4.0", "52.0", "\"A\"", "1", "180"}, false);
    set.Add(file, 2, 1, 4.1, 52.0, {"4.1", "52.0", "\"B\"", "2", "90"}, false);
    set.Add(file, 3, 1, 4.2, 52.0, {"4.2", "52.0", "\"C\"", "0", "0"}, false);
    set.Add(file, 4, 1, 4.3, 52.0, {"4.3", "52.0", "\"D\"", "7", "x"}, false);
    cNamesClass names;
    CameraListModel model(set, names);
    model.SetCameras({0, 1, 2, 3});
    const QStringList expected = {QString::fromUtf8("one way, 180\u00b0"),
                                  QString::fromUtf8("both ways, 90\u00b0/270\u00b0"),
                                  QStringLiteral("all"), QStringLiteral("7, x")};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(model.index(row, CameraListModel::Direction).data().toString(), expected[row]);
        EXPECT_FALSE(model.index(row, CameraListModel::Direction)
                         .data(Qt::ToolTipRole)
                         .toString()
                         .isEmpty());
    }
    EXPECT_EQ(model.index(0, CameraListModel::Direction).data(Qt::ToolTipRole).toString(),
              QStringLiteral("1, 180"));
}

// The legend: the five types' markers, pictures and captions and the unclassified marker, in
// the canvas's top right corner; hidden and shown by its button, the choice kept.
TEST_F(MapWindowTest, TheLegendNamesEveryTypeAndItsChoiceIsKept)
{
    store.Write(kSettingMapTileServer, "");
    frmMap& map = Open();
    MapLegend* legend = map.Legend();
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(map.Canvas()->rect().contains(legend->geometry()));
    EXPECT_LT(map.Canvas()->width() - legend->geometry().right(), 20);
    EXPECT_LT(legend->y(), 20);
    const QString captions[6] = {
        ToDisplay(names.Caption(main_caption::kLabelUnclassifiedDescription)),
        ToDisplay(names.Caption(main_caption::kLabelType1Description)),
        ToDisplay(names.Caption(main_caption::kLabelType2Description)),
        ToDisplay(names.Caption(main_caption::kLabelType3Description)),
        ToDisplay(names.Caption(main_caption::kLabelType4Description)),
        ToDisplay(names.Caption(main_caption::kLabelType5Description))};
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        auto* caption = legend->findChild<QLabel*>(QStringLiteral("LegendCaption%1").arg(type));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), captions[type]);
        EXPECT_GE(caption->width(), caption->sizeHint().width()); // not cut off
        auto* marker = legend->findChild<QLabel*>(QStringLiteral("LegendMarker%1").arg(type));
        ASSERT_NE(marker, nullptr);
        EXPECT_FALSE(marker->pixmap().isNull());
        auto* picture = legend->findChild<QLabel*>(QStringLiteral("LegendPicture%1").arg(type));
        EXPECT_EQ(picture != nullptr, type != 0);
        if (picture) { // the road sign drawn, not an empty square
            EXPECT_GT(QColor(picture->pixmap().toImage().pixel(11, 11)).alpha(), 0);
        }
    }
    // No skipped lines on this map: no row for them.
    EXPECT_EQ(legend->findChild<QLabel*>(QStringLiteral("LegendCaption1Skipped")), nullptr);

    auto* button = map.findChild<QPushButton*>(QStringLiteral("ButtonMapLegend"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_FALSE(legend->isVisible());
    EXPECT_EQ(store.Read(kSettingMapLegend), "0");
    EXPECT_EQ(map.focusWidget(), map.Canvas());
    window.reset();
    EXPECT_FALSE(Open().Legend()->isVisible());
    window->findChild<QPushButton*>(QStringLiteral("ButtonMapLegend"))->click();
    EXPECT_TRUE(window->Legend()->isVisible());
    EXPECT_EQ(store.Read(kSettingMapLegend), "1");
    // Grown, the window keeps the legend in its corner.
    window->resize(900, 640);
    QTRY_COMPARE(window->Legend()->geometry().right(), window->Canvas()->width() - 8 - 1);

    // A map with lines the export passed over names their marker too.
    MapCameraSet set = SomeCameras();
    const std::uint32_t file = set.AddFile({"/x/Fixed_60.asc", "Fixed_60.asc", 1, "60"});
    set.Add(file, 2, 1, 10.0, 10.0, {"10.0", "10.0", "\"S\"", "0", "0"}, true);
    window.reset();
    auto* skipped =
        Open(std::move(set)).Legend()->findChild<QLabel*>(QStringLiteral("LegendCaption1Skipped"));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->text(), ToDisplay(names.Caption(map_caption::kSkipped)));
}

// Each type's marker has a shape of its own, so that the types tell apart in grey: any two
// shapes differ in many pixels, and each stays within the marker's circle (what a click hits).
TEST(MapMarkers, EveryTypeHasAShapeOfItsOwn)
{
    const double r = CameraIndex::kMarkerRadius;
    std::vector<QImage> masks;
    for (int type = 0; type <= 5; ++type) {
        QImage mask(40, 40, QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter painter(&mask);
        painter.translate(20, 20);
        painter.fillPath(MarkerShape(type, r), Qt::white);
        painter.end();
        const QRectF bounds = MarkerShape(type, r).boundingRect();
        EXPECT_LE(std::max({-bounds.left(), -bounds.top(), bounds.right(), bounds.bottom()}),
                  r + 1.5)
            << type;
        masks.push_back(mask);
    }
    for (int a = 0; a <= 5; ++a)
        for (int b = a + 1; b <= 5; ++b) {
            int differ = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    differ +=
                        std::abs(qGray(masks[a].pixel(x, y)) - qGray(masks[b].pixel(x, y))) > 128;
            EXPECT_GT(differ, 12) << "types " << a << " and " << b;
        }
}

// A cluster's ring shows the share of each type: three fixed cameras and one mobile one give
// three quarters of the ring in the fixed type's colour and one in the mobile's.
TEST_F(MapWindowTest, AClusterRingsTheShareOfEachType)
{
    store.Write(kSettingMapTileServer, "");
    MapCameraSet set;
    const std::uint32_t fixed = set.AddFile({"/x/Fixed_50.asc", "Fixed_50.asc", 1, "50"});
    const std::uint32_t mobile = set.AddFile({"/x/Mobile_30.asc", "Mobile_30.asc", 5, "30"});
    for (std::uint32_t i = 0; i < 3; ++i)
        set.Add(fixed, i + 1, 1, 0.001 * i, 0.0, {"x", "y", "\"F\"", "0", "0"}, false);
    set.Add(mobile, 1, 5, 0.0, 0.001, {"x", "y", "\"M\"", "0", "0"}, false);
    store.Write(kSettingMapView, "0.000000 0.000000 3");
    frmMap& map = Open(std::move(set));
    map.Legend()->hide();
    map.Canvas()->repaint();
    ASSERT_EQ(map.Canvas()->Items().size(), 1u);
    const MapItem item = map.Canvas()->Items()[0];
    ASSERT_EQ(item.count, 4u);
    const QImage frame = Frame();
    // The pixels of each type's colour about the cluster: as many as its share of the ring.
    int fixedArea = 0;
    int mobileArea = 0;
    for (int y = int(item.py - item.radius) - 2; y <= int(item.py + item.radius) + 2; ++y)
        for (int x = int(item.px - item.radius) - 2; x <= int(item.px + item.radius) + 2; ++x) {
            fixedArea += frame.pixel(x, y) == MarkerColour(1).rgb();
            mobileArea += frame.pixel(x, y) == MarkerColour(5).rgb();
        }
    ASSERT_GT(mobileArea, 10);
    EXPECT_NEAR(double(fixedArea) / mobileArea, 3.0, 0.5);
}

// The clicked marker is ringed and its row selected; a row selected in the list rings the
// marker or cluster that holds it, at whatever zoom; with no row selected the clicked
// cluster's cameras are ringed.
TEST_F(MapWindowTest, TheSelectedCameraIsRingedOnTheMapAndSelectedInTheList)
{
    store.Write(kSettingMapTileServer, "");
    frmMap& map = Open();
    MapCanvas* canvas = map.Canvas();
    canvas->repaint();
    const auto lineOf = [&map](const MapItem& item) {
        return map.Cameras().Cameras()[map.Index().CamerasOf(item)[0]].line;
    };
    const auto ringed = [&]() {
        canvas->repaint();
        std::set<std::uint32_t> lines;
        for (std::size_t i : canvas->HighlightedItems())
            for (std::uint32_t camera : map.Index().CamerasOf(canvas->Items()[i]))
                lines.insert(map.Cameras().Cameras()[camera].line);
        return lines;
    };
    EXPECT_TRUE(ringed().empty());
    const auto items = canvas->Items();
    const auto a = std::find_if(items.begin(), items.end(),
                                [&](const MapItem& item) { return lineOf(item) == 3; });
    ASSERT_NE(a, items.end());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(int(a->px), int(a->py)));
    QTableView* list = map.ListView();
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(ringed(), (std::set<std::uint32_t>{3}));
    // Ringed: a pixel just outside the marker is no longer the background.
    const QImage frame = Frame();
    EXPECT_NE(QColor(frame.pixel(int(a->px), int(a->py - a->radius - 4))),
              QColor(frame.pixel(int(a->px), int(a->py - a->radius - 14))));

    const auto cluster = std::find_if(items.begin(), items.end(),
                                      [](const MapItem& item) { return item.count == 2; });
    ASSERT_NE(cluster, items.end());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(int(cluster->px), int(cluster->py)));
    EXPECT_TRUE(list->selectionModel()->selectedRows().empty());
    EXPECT_EQ(ringed(), (std::set<std::uint32_t>{8, 9}));
    // Row 2 (line 9) chosen in the list: still its cluster here, its own marker up close.
    list->selectRow(1);
    EXPECT_EQ(ringed(), (std::set<std::uint32_t>{8, 9}));
    canvas->SetView(ToWorld(-40.0005, 40.0), 17);
    EXPECT_EQ(ringed(), (std::set<std::uint32_t>{9}));
    list->clearSelection();
    EXPECT_EQ(ringed(), (std::set<std::uint32_t>{8, 9}));
}

// At a pixel ratio of 2 each tile's place is drawn from the next zoom's four tiles, pixel for
// pixel; with a server's @2x tiles ("{r}" in the address) the zoom's own tiles are sharp.
TEST(MapTiles, TwiceThePixelRatioDrawsTheNextZoomOrTheServersSharpTiles)
{
    MapCameraSet cameras;
    const CameraIndex index(cameras.Cameras());
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(Qt::darkGreen);
    struct Row
    {
        qreal ratio;
        bool sharp;
        int zoom; // of the tiles asked for
        int count;
    };
    for (const Row& row : {Row{1.0, false, 1, 4}, Row{2.0, false, 2, 16}, Row{2.0, true, 1, 4},
                           Row{1.25, false, 1, 4}}) {
        SCOPED_TRACE(row.ratio);
        SCOPED_TRACE(row.sharp);
        std::set<std::tuple<int, int, int>> asked;
        MapRenderer renderer(cameras, index);
        renderer.SetTileSource(
            [&](const TileNumber& t) {
                asked.insert({t.zoom, t.x, t.y});
                return &tile;
            },
            {});
        renderer.SetSharpTiles(row.sharp);
        QImage frame(QSize(512, 512) * row.ratio, QImage::Format_RGB32);
        frame.setDevicePixelRatio(row.ratio);
        QPainter painter(&frame);
        MapViewport view;
        view.centre = {0.5, 0.5};
        view.zoom = 1;
        view.width = 512;
        view.height = 512;
        renderer.Render(painter, view);
        EXPECT_EQ(int(asked.size()), row.count);
        for (const auto& [zoom, x, y] : asked)
            EXPECT_EQ(zoom, row.zoom);
    }
    // The deepest zoom has no next one: its own tiles.
    std::set<int> zooms;
    MapRenderer renderer(cameras, index);
    renderer.SetTileSource(
        [&](const TileNumber& t) {
            zooms.insert(t.zoom);
            return &tile;
        },
        {});
    QImage frame(QSize(300, 300) * 2, QImage::Format_RGB32);
    frame.setDevicePixelRatio(2);
    QPainter painter(&frame);
    MapViewport view;
    view.zoom = kMaxZoom;
    view.width = view.height = 300;
    renderer.Render(painter, view);
    EXPECT_EQ(zooms, std::set<int>{kMaxZoom});

    TileFetcher sharp(QStringLiteral("https://tiles.example/{z}/{x}/{y}{r}.png"), QString());
    TileFetcher plain(QStringLiteral("https://tiles.example/{z}/{x}/{y}.png"), QString());
    EXPECT_EQ(sharp.UrlOf({1, 2, 3}), QStringLiteral("https://tiles.example/3/1/2.png"));
    EXPECT_FALSE(sharp.SharpTiles());
    sharp.SetPixelRatio(2.0);
    plain.SetPixelRatio(2.0);
    EXPECT_EQ(sharp.UrlOf({1, 2, 3}), QStringLiteral("https://tiles.example/3/1/2@2x.png"));
    EXPECT_TRUE(sharp.SharpTiles());
    EXPECT_FALSE(plain.SharpTiles());
    sharp.SetPixelRatio(1.0);
    EXPECT_EQ(sharp.UrlOf({1, 2, 3}), QStringLiteral("https://tiles.example/3/1/2.png"));
}

// The graticule's labels never run into each other nor stand outside the world or the view,
// at any zoom and wherever the view is (zoom 0 had every meridian labelled, and "180" past
// the edge).
TEST(MapGraticule, LabelsNeverOverlapNorStandOutsideTheWorld)
{
    QFont font;
    for (int zoom = 0; zoom <= kMaxZoom; ++zoom) {
        for (const WorldPoint centre :
             {WorldPoint{0.5, 0.5}, WorldPoint{0.999, 0.3}, WorldPoint{0.001, 0.02}}) {
            SCOPED_TRACE(zoom);
            SCOPED_TRACE(centre.x);
            MapViewport view;
            view.centre = centre;
            view.zoom = zoom;
            view.width = 900;
            view.height = 620;
            const std::vector<GraticuleLabel> labels = GraticuleLabels(view, font);
            const QRectF world =
                QRectF(view.PixelX(0.0), view.PixelY(0.0), view.Scale(), view.Scale())
                    .intersected(QRectF(0, 0, view.width, view.height));
            EXPECT_FALSE(labels.empty());
            for (std::size_t i = 0; i < labels.size(); ++i) {
                EXPECT_TRUE(world.contains(labels[i].box)) << labels[i].text.toStdString();
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                        << labels[i].text.toStdString() << " " << labels[j].text.toStdString();
            }
            if (zoom == 0) {
                QStringList texts;
                for (const GraticuleLabel& label : labels)
                    texts << label.text;
                EXPECT_FALSE(texts.contains(QStringLiteral("180")));
                EXPECT_TRUE(texts.contains(QStringLiteral("0")));
                EXPECT_GE(texts.size(), 6);
            }
        }
    }
}

TEST(MapTexts, EveryCaptionInEveryShippedLanguage)
{
    for (const char* language : {"German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        const auto bytes = ReadWholeFile(std::string(RQ_LANGUAGE_FOLDER) + "/" + language + ".ini");
        ASSERT_TRUE(bytes.has_value());
        for (const CaptionKey& caption : map_caption::kTable) {
            const auto value = ReadIniValue(*bytes, "Radarquill", caption.name);
            EXPECT_TRUE(value && !value->empty()) << caption.name;
        }
    }
    cNamesClass english;
    EXPECT_EQ(ToDisplay(english.Caption(map_caption::kShowOnMap)), QStringLiteral("Show on Map"));
}

TEST(ScaleBar, RoundLengths)
{
    struct Row
    {
        double metresPerPixel;
        double metres;
    } rows[] = {{1.0, 100.0}, {0.3, 20.0}, {156543.0, 10000000.0}, {30.0, 2000.0}, {45.0, 5000.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.metresPerPixel);
        const ScaleBar bar = ScaleBarFor(row.metresPerPixel, 120.0);
        EXPECT_DOUBLE_EQ(bar.metres, row.metres);
        EXPECT_LE(bar.pixels, 120.0);
    }
    EXPECT_EQ(ScaleBarFor(30.0, 120.0).text, QStringLiteral("2 km"));
    EXPECT_EQ(ScaleBarFor(1.0, 120.0).text, QStringLiteral("100 m"));
}

} // namespace
} // namespace rq
