// SPDX-License-Identifier: GPL-3.0-or-later
// "Add From OpenStreetMap...": the window against an Overpass server of the test's own on
// 127.0.0.1, its answers in the test's own cache folder.
#include "ui/add/frmAddOsm.h"

#include "map/WebMercator.h"
#include "platform/MemoryUserSettingsStore.h"
#include "sources/OverpassQuery.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"
#include "ui/MainWindowFixture.h"
#include "ui/add/frmAdd.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/frmMap.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace rq {
namespace {

using Reply = test::LocalHttpServer::Reply;

// Follows an OpenStreetMap add from the request window to the cameras on an open map. The window
// tests set the server's reply, open frmAddOsm with that server typed in, click Ask and wait on
// signals or the status label, since the answer arrives through the event loop. The map tests meet
// modal windows that hold up the click that opened them, so a timer running meanwhile plays the
// user. This reply, one speed camera at latitude 50.5 and longitude 8.5, is found again as bytes
// in the cache and as a point on the map.
const std::string kAnswer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<osm version=\"0.6\"><node id=\"1\" lat=\"50.5\" lon=\"8.5\">"
                            "<tag k=\"highway\" v=\"speed_camera\"/></node></osm>\n";

class AddFromOsmWindow : public ::testing::Test
{
protected:
    // Replaces any earlier window, so the returned reference is good only until the next Open or
    // the end of the test.
    frmAddOsm& Open(const QString& area)
    {
        window = std::make_unique<frmAddOsm>(names, store, area, nullptr);
        window->SetCacheFolder(folder / "cache");
        // Overwrites whatever address the window starts with, so the request goes to the test's
        // own server.
        window->findChild<QLineEdit*>("EditOverpassServer")
            ->setText(QString::fromStdString(server.Url()));
        window->show();
        return *window;
    }
    QString Status() const { return window->findChild<QLabel*>("LabelOverpassStatus")->text(); }
    void Click(const char* name)
    {
        QTest::mouseClick(window->findChild<QPushButton*>(name), Qt::LeftButton);
    }

    test::TempFolder folder;
    test::LocalHttpServer server;
    MemoryUserSettingsStore store;
    cNamesClass names;
    // Declared last and so destroyed first, while the store and names it was built with, the
    // server and the folder still exist.
    std::unique_ptr<frmAddOsm> window;
};

TEST_F(AddFromOsmWindow, AGoodAnswerClosesTheWindowWithTheSourceAndKeepsTheServer)
{
    server.SetReply(Reply::Answer(kAnswer));
    frmAddOsm& ask = Open(QStringLiteral("50,8,51,9"));
    // Attached before the click, so an answer that comes quickly is not missed.
    QSignalSpy accepted(&ask, &QDialog::accepted);
    Click("ButtonAskOverpass");
    ASSERT_TRUE(accepted.wait(10000)) << Status().toStdString();
    ASSERT_TRUE(ask.Source().has_value());
    // The name is built from the area, with the commas of "50,8,51,9" turned into underscores.
    EXPECT_EQ(ask.Source()->displayName, "osm_50_8_51_9");
    EXPECT_EQ(ask.Source()->format, SourceFormat::Osm);
    // The cached file holds the reply byte for byte.
    EXPECT_EQ(test::ReadBytes(ask.Source()->path), kAnswer);
    // The typed address is remembered after a successful answer, ready for the next time.
    EXPECT_EQ(store.Read(kSettingOverpassEndpoint), server.Url());
}

TEST_F(AddFromOsmWindow, ABusyServerOrABadAreaIsSaidAndTheWindowStaysOpen)
{
    server.SetReply(Reply::Status(429, "Too Many Requests"));
    // Three numbers are neither a country code nor a box, which needs four, so the window must
    // refuse the text.
    frmAddOsm& ask = Open(QStringLiteral("50,8,51"));
    Click("ButtonAskOverpass");
    EXPECT_TRUE(Status().startsWith(QStringLiteral("This is neither a country code")))
        << Status().toStdString();
    // The area is checked before anything is sent: the server, which would have answered 429, has
    // seen no request.
    EXPECT_EQ(server.Requests(), 0);

    // A country code in lower case is accepted, so this time the request goes out and the 429
    // comes back as the busy message.
    ask.findChild<QLineEdit*>("EditOsmArea")->setText(QStringLiteral("nl"));
    Click("ButtonAskOverpass");
    QTRY_VERIFY_WITH_TIMEOUT(Status().startsWith(QStringLiteral("The server is busy; try again "
                                                                "later.")),
                             10000);
    EXPECT_TRUE(ask.isVisible());
    EXPECT_FALSE(ask.Source().has_value());
    // Ask must be enabled again after the failure, or the user could not retry in the same window.
    EXPECT_TRUE(ask.findChild<QPushButton*>("ButtonAskOverpass")->isEnabled());
}

TEST_F(AddFromOsmWindow, CancelAbortsTheRequestThenClosesTheWindow)
{
    // The reply stalls, so the request is still under way when Cancel is clicked.
    server.SetReply(Reply::Answer(kAnswer).Stall(10));
    frmAddOsm& ask = Open(QStringLiteral("DE"));
    Click("ButtonAskOverpass");
    // Waits for both ends: the server has the request and the window reports received data. An
    // earlier Cancel would find nothing to abort and would close the window.
    QTRY_VERIFY_WITH_TIMEOUT(server.Requests() == 1 && Status().contains("received"), 10000);
    QSignalSpy rejected(&ask, &QDialog::rejected);
    // While a request runs, Cancel only stops it; the window stays open and reports no rejection.
    Click("ButtonCancel");
    QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("Cancelled; nothing was added."), 10000);
    EXPECT_TRUE(ask.isVisible());
    EXPECT_EQ(rejected.count(), 0);
    // With no request left to stop, the same button now closes the window.
    Click("ButtonCancel");
    EXPECT_EQ(rejected.count(), 1);
}

TEST(AddFromOsmOnTheMap, TheButtonAsksForTheVisibleBox)
{
    MemoryUserSettingsStore store;
    store.Write(kSettingMapTileServer, "");
    cNamesClass names;
    frmMap map(MapCameraSet{}, names, store);
    map.resize(600, 400);
    map.show();
    // The visible box depends on the size of the canvas, so the map has to be on screen before the
    // view is set.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.Canvas()->SetView(ToWorld(8.5, 50.5), 10);
    // The button does not exist until EnableAddFromOsm is called, so a map without that call
    // offers no add.
    EXPECT_EQ(map.findChild<QPushButton*>("ButtonMapAddFromOsm"), nullptr);
    map.EnableAddFromOsm(QStringLiteral("Add From OpenStreetMap"));
    QSignalSpy asked(&map, &frmMap::AddFromOsmAsked);
    QTest::mouseClick(map.findChild<QPushButton*>("ButtonMapAddFromOsm"), Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    // The signal carries the area as text, which has to parse as a box in the form the Overpass
    // query code reads.
    const auto box = ParseOverpassArea(asked.at(0).at(0).toString().toStdString());
    ASSERT_TRUE(box.has_value()) << asked.at(0).at(0).toString().toStdString();
    // The view's centre inside, and the box of the size a zoom-10 view has (some tenths of a
    // degree), not the world.
    EXPECT_LT(box->south, 50.5);
    EXPECT_GT(box->north, 50.5);
    EXPECT_LT(box->west, 8.5);
    EXPECT_GT(box->east, 8.5);
    EXPECT_LT(box->east - box->west, 2.0);
    EXPECT_LT(box->north - box->south, 2.0);
}

using AddFromOsmCommand = test::MainWindowFixture;

// The unclassified list's menu offers the add (not in demonstration mode); it opens the window
// with an empty area.
TEST_F(AddFromOsmCommand, TheUnclassifiedListsMenuOffersItOutsideDemonstrationMode)
{
    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demonstration mode" : "normal mode");
        UseDemoMode(demo);
        frmMain& window = Open();
        auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("MainList"));
        ASSERT_NE(list, nullptr);
        // Both values stay empty until the timer has seen the menu or the window, which keeps "not
        // seen yet" apart from "not offered" and from an empty area.
        std::optional<bool> offered;
        std::optional<QString> areaShown;
        QTimer answer;
        // Runs in the event loop while the menu or the window is open. The window is looked for
        // first; the menu branch notes whether the action can be used, then clicks it or hides the
        // menu.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* ask = window.findChild<frmAddOsm*>(); ask && ask->isVisible()) {
                areaShown = ask->findChild<QLineEdit*>("EditOsmArea")->text();
                ask->reject();
            } else if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                auto* action = menu->findChild<QAction*>(QStringLiteral("MenuAddFromOsm"));
                offered = action != nullptr && action->isEnabled();
                if (offered == true)
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                else
                    menu->hide();
            }
        });
        answer.start(20);
        // Raises the signal directly, with no need for a simulated right click.
        emit list->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(offered.has_value(), 5000);
        EXPECT_EQ(*offered, !demo);
        if (!demo) {
            QTRY_VERIFY_WITH_TIMEOUT(areaShown.has_value(), 5000);
            EXPECT_EQ(*areaShown, QString());
        }
        answer.stop();
        // Destroys this window before the next round sets another mode and opens a new one.
        m_window.reset();
    }
}

// With a map open on a classified file: the map's own button, and the main window's Add
// Cameras..., each add its cameras to the map at once.
class AddWithTheMapOpen : public test::MainWindowFixture
{
protected:
    AddWithTheMapOpen()
    {
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        // Points the user cache at the test's folder, so that what is cached there during the test
        // does not touch the real one.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(folder / "xdg-cache"));
        store.Write(kSettingMapTileServer, "");
        UseDemoMode(false);
        // Longitude comes first in these files. The place is a twentieth of a degree from the
        // camera in kAnswer, and the name lets Classify put the file in list 1.
        folder.Write("asc/fixed_a_50.asc", "8.45, 50.45, \"A\"\r\n");
    }
    ~AddWithTheMapOpen() override
    {
        // The window belongs to the base class and would otherwise outlive this class's server and
        // the redirected cache folder. It goes first, and only then is the old variable put back.
        m_window.reset();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    // The first classified file on the map, as a double-click on it shows it.
    frmMap& OpenMap()
    {
        frmMain& window = Open();
        window.SetOverpassCacheFolder(folder / "overpass");
        Click("ButtonClassifyFiles");
        QListView* list = window.List(1);
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        // A plain click comes first, so the double-click lands on a row that is already selected,
        // as it does for a user.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // The map is a direct child of the main window, and the search goes no deeper.
        auto* map = window.findChild<frmMap*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_NE(map, nullptr);
        return *map;
    }

    // The added files' cameras on the map, with their places.
    static std::vector<std::pair<double, double>> CamerasOf(const frmMap& map,
                                                            const std::string& prefix)
    {
        std::vector<std::pair<double, double>> places;
        for (const MapCamera& camera : map.Cameras().Cameras()) {
            // Searching backwards from position 0 can match only at the very start, so this keeps
            // the files whose names begin with the prefix.
            if (map.Cameras().FileOf(camera).name.rfind(prefix, 0) != 0)
                continue;
            // Cameras hold projected world coordinates, which are turned back into degrees so that
            // tests can compare places; the pair is longitude, then latitude.
            const LonLat place = ToLonLat({camera.WorldX(), camera.WorldY()});
            places.emplace_back(place.lon, place.lat);
        }
        return places;
    }

    test::LocalHttpServer server;
    QByteArray m_oldCache;
};

TEST_F(AddWithTheMapOpen, TheMapsButtonAsksForTheVisibleAreaAndTheMapShowsWhatCame)
{
    server.SetReply(Reply::Answer(kAnswer));
    frmMap& map = OpenMap();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    // Centres the view on the camera in the reply, so the asked area contains it.
    map.Canvas()->SetView(ToWorld(8.5, 50.5), 10);
    ASSERT_EQ(map.Cameras().Size(), 1u);
    auto* button = map.findChild<QPushButton*>("ButtonMapAddFromOsm");
    ASSERT_NE(button, nullptr);

    // The modal windows as a user meets them: the area shown, the server typed, Ask pressed;
    // then the add's window closed once its job is done.
    std::optional<QString> areaShown;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Result() is set once the add's job is done; accepting before that would close the window
        // on unfinished work.
        if (auto* add = m_window->findChild<frmAdd*>(); add && add->Result()) {
            add->accept();
        } else if (auto* ask = m_window->findChild<frmAddOsm*>();
                   ask && ask->isVisible() && !areaShown) {
            // Filling areaShown also bars this branch on later ticks. Without that, Ask could be
            // pressed again every 20 ms while the request runs.
            areaShown = ask->findChild<QLineEdit*>("EditOsmArea")->text();
            ask->findChild<QLineEdit*>("EditOverpassServer")
                ->setText(QString::fromStdString(server.Url()));
            QTest::mouseClick(ask->findChild<QPushButton*>("ButtonAskOverpass"), Qt::LeftButton);
        }
    });
    user.start(20);
    // Read before the click, as the area must match what was visible when the button was pressed.
    // The order is south, west, north, east.
    const std::array<double, 4> visible = map.VisibleBox();
    // Does not return until the timer has dealt with both modal windows, so the checks below can
    // follow without waiting.
    QTest::mouseClick(button, Qt::LeftButton);
    user.stop();

    ASSERT_TRUE(areaShown.has_value());
    const auto box = ParseOverpassArea(areaShown->toStdString());
    ASSERT_TRUE(box.has_value()) << areaShown->toStdString();
    // The area has passed through text, so a rounding of up to 0.0001 degrees, about 11 metres of
    // latitude, is allowed.
    EXPECT_NEAR(box->south, visible[0], 1e-4);
    EXPECT_NEAR(box->west, visible[1], 1e-4);
    EXPECT_NEAR(box->north, visible[2], 1e-4);
    EXPECT_NEAR(box->east, visible[3], 1e-4);
    EXPECT_EQ(server.Requests(), 1);

    // The camera that came is on the map beside the one it showed, in its new file; the view
    // is where it was.
    ASSERT_EQ(map.Cameras().Size(), 2u);
    const auto added = CamerasOf(map, "Fixed_Camera_osm_");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].first, 8.5, 1e-6);
    EXPECT_NEAR(added[0].second, 50.5, 1e-6);
    // The index is separate from the camera set and has to grow with it, or the two would disagree
    // about the new camera.
    EXPECT_EQ(map.Index().Size(), 2u);
    EXPECT_TRUE(map.findChild<QLabel*>("LabelMapCount")->text().startsWith("2 "));
    EXPECT_EQ(map.Canvas()->Viewport().zoom, 10);
    // The new file joins the unclassified list; the first file is still in list 1, so the add did
    // not undo the classification.
    EXPECT_EQ(Entries(0).size(), 1);
}

TEST_F(AddWithTheMapOpen, AnAddFromTheMainWindowShowsOnTheOpenMap)
{
    frmMap& map = OpenMap();
    ASSERT_EQ(map.Cameras().Size(), 1u);
    // Queued before the click, because the file dialog is asked for its name while the click is
    // still being handled.
    dialogs.SetNextFileName(QString::fromStdString(std::string(RQ_TEST_DATA) + "/Garmin.csv"));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* add = m_window->findChild<frmAdd*>(); add && add->Result())
            add->accept();
    });
    closer.start(20);
    // Returns only after the timer has accepted the finished add.
    Click("ButtonAddCameras");
    closer.stop();
    // One input file becomes two camera files, both unclassified.
    ASSERT_EQ(Entries(0), (QStringList{"Garmin_000", "Garmin_050"}));
    // Every camera the add wrote, in the files it wrote them to.
    const std::size_t written = CamerasOf(map, "Garmin_").size();
    // Without this, an add that put nothing on the map would still satisfy the two sums below with
    // 1 + 0.
    EXPECT_GT(written, 0u);
    // The one camera from the first file plus those of the new files must make up the whole set,
    // so none is lost or shown twice.
    EXPECT_EQ(map.Cameras().Size(), 1u + written);
    EXPECT_EQ(map.Index().Size(), 1u + written);
}

} // namespace
} // namespace rq
