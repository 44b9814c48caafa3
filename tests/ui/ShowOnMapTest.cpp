// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowFixture.h"
#include "ui/map/MapEditMode.h"
#include "ui/map/frmMap.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace rq::test {
namespace {

// A double-click on an entry shows the selected files' cameras on the map, with the type
// the export gives each camera; the lists and buttons are left as they were.
class ShowOnMapTest : public MainWindowFixture
{
protected:
    ShowOnMapTest()
    {
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(m_cache.Path()));
        store.Write(kSettingMapTileServer, "");
        UseDemoMode(false);
    }
    ~ShowOnMapTest() override { qputenv("XDG_CACHE_HOME", m_oldCache); }

    // As the user does: a click, then the second press that makes it a double-click.
    static void DoubleClick(QListView* list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, modifiers, at);
    }

    TempFolder m_cache;
    QByteArray m_oldCache;
};

TEST_F(ShowOnMapTest, DoubleClickShowsTheSelectedFilesCameras)
{
    folder.Write("asc/fixed_a_50.asc", "4.9, 52.37, \"A\"\r\n4.91, 52.38, \"B\"\r\n");
    folder.Write("asc/fixed_b_30.asc", "5.9, 51.37, \"C\"\r\n");
    folder.Write("asc/loose.asc", "6.9, 50.37, \"D\"\r\n");
    frmMain& window = Open();
    Click("ButtonClassifyFiles");
    ASSERT_EQ(Entries(1), (QStringList{"fixed_a_50", "fixed_b_30"}));
    QListView* list = window.List(1);
    QSignalSpy spy(list, &QAbstractItemView::doubleClicked);
    DoubleClick(list, 0);
    EXPECT_EQ(spy.count(), 1);
    auto* map = window.findChild<frmMap*>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    ASSERT_EQ(map->Cameras().Size(), 2u);
    for (const MapCamera& camera : map->Cameras().Cameras()) {
        EXPECT_EQ(camera.type, 1);
        EXPECT_EQ(map->Cameras().FileOf(camera).speedText, "50");
    }
    EXPECT_EQ(Entries(1), (QStringList{"fixed_a_50", "fixed_b_30"}));
    EXPECT_EQ(Selected(1), QStringList{"fixed_a_50"});

    // Both files selected: the map shows all three cameras, in place of the first map.
    ClickRow(1, 1, Qt::ShiftModifier);
    DoubleClick(list, 1, Qt::ShiftModifier);
    const auto maps = window.findChildren<frmMap*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps[0]->Cameras().Size(), 3u);

    // The unclassified file's camera has no type, as it matches no name pattern.
    ClickRow(0, 0);
    QTest::mouseDClick(
        window.MainList()->viewport(), Qt::LeftButton, {},
        window.MainList()->visualRect(window.MainList()->model()->index(0, 0)).center());
    auto* loose = window.findChild<frmMap*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(loose, nullptr);
    ASSERT_EQ(loose->Cameras().Size(), 1u);
    EXPECT_EQ(loose->Cameras().Cameras()[0].type, 0);
    loose->close();
}

// The map opened from the lists edits the collection outside demonstration mode only; a
// collection file its Save makes joins the type list its name gives, for the export.
TEST_F(ShowOnMapTest, EditsOutsideDemonstrationModeAndANewFileJoinsItsTypeList)
{
    struct Row
    {
        const char* label;
        bool demo;
    };
    for (const Row row : {Row{"Normal", false}, Row{"Demonstration", true}}) {
        SCOPED_TRACE(row.label);
        UseDemoMode(row.demo);
        folder.Write(row.demo ? "demo/asc_demo/fixed_a_50.asc" : "asc/fixed_a_50.asc",
                     "4.9, 52.37, \"A\"\r\n");
        frmMain& window = Open();
        Click("ButtonClassifyFiles");
        ASSERT_EQ(Entries(1), QStringList{"fixed_a_50"});
        DoubleClick(window.List(1), 0);
        auto* map = window.findChild<frmMap*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Edit() != nullptr, !row.demo);
        EXPECT_EQ(map->findChild<QPushButton*>(QStringLiteral("ButtonMapEdit")) != nullptr,
                  !row.demo);
        if (!row.demo) {
            map->Edit()->SetActive(true);
            map->Edit()->BeginAdd(4.95, 52.4);
            map->findChild<QComboBox*>(QStringLiteral("ComboMapType"))->setCurrentIndex(4);
            map->findChild<QLineEdit*>(QStringLiteral("TextMapSpeed"))->setText("30");
            QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("ButtonMapApply")),
                              Qt::LeftButton);
            QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("ButtonMapSave")),
                              Qt::LeftButton);
            EXPECT_EQ(Entries(5), QStringList{"Mobile_Camera_030"});
            EXPECT_NE(ReadBytes(folder / "asc/Mobile_Camera_030.asc").find("4.950000, 52.400000"),
                      std::string::npos);
        }
        map->close();
        m_window.reset();
    }
}

} // namespace
} // namespace rq::test
