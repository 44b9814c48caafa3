// SPDX-License-Identifier: GPL-3.0-or-later
// "Add From OpenStreetMap...": the window against an Overpass server of the test's own on
// 127.0.0.1, its answers in the test's own cache folder.
#include "ui/add/frmAddOsm.h"

#include "platform/MemoryUserSettingsStore.h"
#include "sources/OverpassQuery.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"
#include "ui/MainWindowFixture.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/frmMap.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

namespace rq {
namespace {

using Reply = test::LocalHttpServer::Reply;

const std::string kAnswer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<osm version=\"0.6\"><node id=\"1\" lat=\"50.5\" lon=\"8.5\">"
                            "<tag k=\"highway\" v=\"speed_camera\"/></node></osm>\n";

class AddFromOsmWindow : public ::testing::Test
{
protected:
    frmAddOsm& Open(const QString& area)
    {
        window = std::make_unique<frmAddOsm>(names, store, area, nullptr);
        window->SetCacheFolder(folder / "cache");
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
    std::unique_ptr<frmAddOsm> window;
};

TEST_F(AddFromOsmWindow, AGoodAnswerClosesTheWindowWithTheSourceAndKeepsTheServer)
{
    server.SetReply(Reply::Answer(kAnswer));
    frmAddOsm& ask = Open(QStringLiteral("50,8,51,9"));
    QSignalSpy accepted(&ask, &QDialog::accepted);
    Click("ButtonAskOverpass");
    ASSERT_TRUE(accepted.wait(10000)) << Status().toStdString();
    ASSERT_TRUE(ask.Source().has_value());
    EXPECT_EQ(ask.Source()->displayName, "osm_50_8_51_9");
    EXPECT_EQ(ask.Source()->format, SourceFormat::Osm);
    EXPECT_EQ(test::ReadBytes(ask.Source()->path), kAnswer);
    EXPECT_EQ(store.Read(kSettingOverpassEndpoint), server.Url());
}

TEST_F(AddFromOsmWindow, ABusyServerOrABadAreaIsSaidAndTheWindowStaysOpen)
{
    server.SetReply(Reply::Status(429, "Too Many Requests"));
    frmAddOsm& ask = Open(QStringLiteral("50,8,51"));
    Click("ButtonAskOverpass");
    EXPECT_TRUE(Status().startsWith(QStringLiteral("This is neither a country code")))
        << Status().toStdString();
    EXPECT_EQ(server.Requests(), 0);

    ask.findChild<QLineEdit*>("EditOsmArea")->setText(QStringLiteral("nl"));
    Click("ButtonAskOverpass");
    QTRY_VERIFY_WITH_TIMEOUT(Status().startsWith(QStringLiteral("The server is busy; try again "
                                                                "later.")),
                             10000);
    EXPECT_TRUE(ask.isVisible());
    EXPECT_FALSE(ask.Source().has_value());
    EXPECT_TRUE(ask.findChild<QPushButton*>("ButtonAskOverpass")->isEnabled());
}

TEST_F(AddFromOsmWindow, CancelAbortsTheRequestThenClosesTheWindow)
{
    server.SetReply(Reply::Answer(kAnswer).Stall(10));
    frmAddOsm& ask = Open(QStringLiteral("DE"));
    Click("ButtonAskOverpass");
    QTRY_VERIFY_WITH_TIMEOUT(server.Requests() == 1 && Status().contains("received"), 10000);
    QSignalSpy rejected(&ask, &QDialog::rejected);
    Click("ButtonCancel");
    QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("Cancelled; nothing was added."), 10000);
    EXPECT_TRUE(ask.isVisible());
    EXPECT_EQ(rejected.count(), 0);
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.Canvas()->SetView(ToWorld(8.5, 50.5), 10);
    EXPECT_EQ(map.findChild<QPushButton*>("ButtonMapAddFromOsm"), nullptr);
    map.EnableAddFromOsm(QStringLiteral("Add From OpenStreetMap"));
    QSignalSpy asked(&map, &frmMap::AddFromOsmAsked);
    QTest::mouseClick(map.findChild<QPushButton*>("ButtonMapAddFromOsm"), Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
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
        std::optional<bool> offered;
        std::optional<QString> areaShown;
        QTimer answer;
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
        emit list->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(offered.has_value(), 5000);
        EXPECT_EQ(*offered, !demo);
        if (!demo) {
            QTRY_VERIFY_WITH_TIMEOUT(areaShown.has_value(), 5000);
            EXPECT_EQ(*areaShown, QString());
        }
        answer.stop();
        m_window.reset();
    }
}

} // namespace
} // namespace rq
