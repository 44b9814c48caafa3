// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmResults.h"

#include "ExportFixture.h"
#include "core/UserSettings.h"
#include "support/AccessibleNames.h"
#include "ui/common/ThemeColours.h"
#include "ui/export/ExportCameras.h"
#include "ui/export/frmExport.h"
#include "ui/map/frmMap.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks the window that sums up an export: captions, counts, layout, tab order, the stored check
// box and the way on to the map. The constructor puts counts into state.exportCounters, and the
// tests build the window from that state, changing it beforehand where they need other values.
// Controls are looked up by object name through Find() and Text(), so those names are part of what
// the tests rely on. Most checks read the window right after construction; the last test runs it
// modally through ShowExportResults().
class frmResultsTest : public ::testing::Test, public test::ExportFixture
{
protected:
    // Index 0 stays 0 and indexes 1 to 5 hold the camera types. The totals are 3+1+0+2+1 = 7
    // files, 120+15+0+8+40 = 183 exported and 2+0+0+1+0 = 3 skipped cameras.
    frmResultsTest()
    {
        auto& c = state.exportCounters;
        c.filesProcessed = {0, 3, 1, 0, 2, 1};
        c.camerasExported = {0, 120, 15, 0, 8, 40};
        c.camerasSkipped = {0, 2, 0, 0, 1, 0};
    }
    // A child that is not found fails the test with its name in the message, which a bare
    // findChild() would not tell.
    template <typename T> static T* Find(const QWidget& window, const char* name)
    {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Gives a text such as "<no LabelType4>" for a label that is not there, so the comparison
    // fails and names it instead of using a null pointer.
    static QString Text(const QWidget& window, const QString& name)
    {
        const QLabel* label = window.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
};

TEST_F(frmResultsTest, ShowsTheCaptionsOfTheExportMode)
{
    struct Row
    {
        const char* name;
        int mode;
        const char* title;
        const char* frame;
        const char* heading;
    };
    const Row rows[] = {
        {"Replace File", kReplaceFile, "Export Speed Cameras", "Exported Speed Camera Results",
         "Exported Cameras"},
        {"Save File As", kSaveFileAs, "Export Speed Cameras", "Exported Speed Camera Results",
         "Exported Cameras"},
        {"Append To File", kAppendToFile, "Append Speed Cameras", "Appended Speed Camera Results",
         "Appended Cameras"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The mode must be set before the window is built, since the captions are read straight
        // after construction. Title, frame and heading of the exported column follow it; the other
        // captions below are the same in all three rows.
        state.exportMode = row.mode;
        frmResults window(state, names, store, &mainWindow);
        EXPECT_EQ(window.windowTitle(), row.title);
        EXPECT_EQ(Find<QGroupBox>(window, "FrameMain")->title(), row.frame);
        EXPECT_EQ(Text(window, "LabelTitleProcessed"), "Files Processed");
        EXPECT_EQ(Text(window, "LabelTitleExported"), row.heading);
        EXPECT_EQ(Text(window, "LabelTitleSkipped"), "Skipped Cameras");
        EXPECT_EQ(Find<QGroupBox>(window, "FrameType2")->title(), "Type 2");
        EXPECT_EQ(Text(window, "LabelType4"), "Section Speed Camera");
        EXPECT_EQ(Find<QGroupBox>(window, "FrameAllTypes")->title(), "All Types");
        EXPECT_EQ(Text(window, "LabelTotals"), "Total Files and Cameras");
        EXPECT_EQ(Find<QPushButton>(window, "ButtonCloseResults")->text(), "Close");
    }
}

TEST_F(frmResultsTest, ShowsTheCountsPerTypeAndTheirTotals)
{
    // Two counts of 2,000,000,000 fit a 32-bit int, but their sum does not.
    state.exportCounters.camerasExported[3] = 2'000'000'000; // shown whole; the totals do not wrap
    state.exportCounters.camerasExported[5] = 2'000'000'000;
    frmResults window(state, names, store, &mainWindow);
    EXPECT_EQ(Text(window, "LabelFilesResult1"), "3");
    EXPECT_EQ(Text(window, "LabelExportedResult1"), "120");
    EXPECT_EQ(Text(window, "LabelSkippedResult4"), "1");
    EXPECT_EQ(Text(window, "LabelFilesResult3"), "0");
    EXPECT_EQ(Text(window, "LabelExportedResult3"), "2000000000");
    // The labels ending in 0 show the totals, not a type.
    EXPECT_EQ(Text(window, "LabelFilesResult0"), "7");
    // 120 + 15 + 8 from types 1, 2 and 4 is 143, plus twice 2,000,000,000.
    EXPECT_EQ(Text(window, "LabelExportedResult0"), "4000000143");
    EXPECT_EQ(Text(window, "LabelSkippedResult0"), "3");
}

TEST_F(frmResultsTest, CountColumnsStandUnderTheirHeadingsInEveryFrame)
{
    frmResults window(state, names, store, &mainWindow);
    const char* headings[3] = {"LabelTitleProcessed", "LabelTitleExported", "LabelTitleSkipped"};
    const char* counts[3] = {"LabelFilesResult", "LabelExportedResult", "LabelSkippedResult"};
    // Gives left edge and width in window coordinates. The labels have different parents, so their
    // own x() values could not be compared.
    const auto span = [&](const QWidget* w) {
        return std::pair(w->mapTo(&window, QPoint(0, 0)).x(), w->width());
    };
    for (int c = 0; c < 3; ++c) {
        const auto heading = span(Find<QLabel>(window, headings[c]));
        // The heading must be at least as wide as its text needs, or it would be cut off.
        EXPECT_GE(heading.second, Find<QLabel>(window, headings[c])->sizeHint().width());
        // From 0, so that the column of the totals frame is held to the same position as those of
        // the five types.
        for (int k = 0; k <= 5; ++k) {
            SCOPED_TRACE(testing::Message() << counts[c] << k);
            const QLabel* count =
                window.findChild<QLabel*>(QString::fromLatin1(counts[c]) + QString::number(k));
            ASSERT_NE(count, nullptr);
            // Compares the pair, so both the left edge and the width have to match the heading.
            EXPECT_EQ(span(count), heading);
        }
    }
    // Nothing sticks out of its frame.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
    }
}

TEST_F(frmResultsTest, StandsBesideTheMainWindowInAFixedSize)
{
    frmResults window(state, names, store, &mainWindow);
    EXPECT_EQ(window.pos(), mainWindow.pos() + QPoint(10, 44));
    // Equal minimum and maximum sizes leave nothing to resize.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

// The export's two windows: what their title bars offer, that they stand over the main window
// (so they share its icon and stacking) and that a screen reader can name each control.
TEST_F(frmResultsTest, TitleBarsSayWhatTheExportWindowsAllowAndEveryControlIsNamed)
{
    frmResults results(state, names, store, &mainWindow);
    frmExport progress(state, names, store, &mainWindow);
    struct Row
    {
        const char* label;
        QWidget* window;
        bool close;
    };
    // The pass cannot be cancelled: no close button while it runs.
    for (const Row& row : {Row{"results", &results, true}, Row{"progress", &progress, false}}) {
        SCOPED_TRACE(row.label);
        const Qt::WindowFlags flags = row.window->windowFlags();
        // With this hint Qt drops its default title bar buttons, so the window has just those its
        // flags ask for.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), row.close);
        EXPECT_EQ(row.window->parentWidget(), &mainWindow);
        // Compared with an empty list rather than counted, so that a failure prints the controls
        // concerned.
        EXPECT_EQ(test::ControlsWithoutAccessibleName(row.window), QStringList());
    }
}

// Tab runs along the bottom row from left to right, from wherever the row starts, and Close
// stays the default button with the focus at the start.
TEST_F(frmResultsTest, TabRunsAlongTheBottomRowFromLeftToRight)
{
    frmResults window(state, names, store, &mainWindow);
    window.show();
    const QList<QWidget*> row = {
        Find<QWidget>(window, "CheckShowResults"), Find<QWidget>(window, "ButtonShowOnMap"),
        Find<QWidget>(window, "ButtonDetails"), Find<QWidget>(window, "ButtonCloseResults")};
    for (int i = 0; i + 1 < row.size(); ++i) {
        SCOPED_TRACE(row[i]->objectName().toStdString());
        EXPECT_LT(row[i]->x(), row[i + 1]->x());
        // Follows the focus chain and passes over widgets that Tab does not stop at. Any other tab
        // stop between two neighbours ends the walk early and fails the check. Disabled buttons
        // count as stops here: Show on Map and Details are disabled in this state, yet their place
        // in the chain still has to be right.
        QWidget* next = row[i]->nextInFocusChain();
        while (next != row[i + 1] && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, row[i + 1]);
    }
    EXPECT_TRUE(static_cast<QPushButton*>(row.back())->isDefault());
}

TEST_F(frmResultsTest, TheCheckBoxShowsAndPersistsShowResultsAtEachClick)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> stored;
        bool ticked;
    };
    // With nothing stored the box starts ticked; once something is stored, "1" ticks it and the
    // other two texts do not.
    const Row rows[] = {{"never stored", std::nullopt, true},
                        {"on", "1", true},
                        {"off", "0", false},
                        {"anything else", "yes", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A store of its own for each row, so that no row sees what the clicks of the one before
        // have written.
        MemoryUserSettingsStore own;
        if (row.stored)
            own.Write(kSettingShowResults, *row.stored);
        frmResults window(state, names, own, &mainWindow);
        auto* check = Find<QCheckBox>(window, "CheckShowResults");
        EXPECT_EQ(check->isChecked(), row.ticked);
        EXPECT_EQ(check->text(), "Show results summary after exporting speed cameras");
        window.show();
        QTest::mouseClick(check, Qt::LeftButton);
        // Read right after the click, while the window is still open: the setting must not wait
        // for Close.
        EXPECT_EQ(own.Read(kSettingShowResults), FlagText(!row.ticked));
        QTest::mouseClick(check, Qt::LeftButton);
        // The second click brings back the starting state but writes it as FlagText(), so a
        // setting that was never stored is stored from now on.
        EXPECT_EQ(own.Read(kSettingShowResults), FlagText(row.ticked));
        EXPECT_TRUE(window.isVisible()); // the window stays open
        QTest::mouseClick(Find<QPushButton>(window, "ButtonCloseResults"), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(frmResultsTest, HeadingsTakeTheFrameCaptionColour)
{
    frmResults window(state, names, store, &mainWindow);
    QColor expected;
    // Without a theme colour there would be nothing to compare with, so the test ends here.
    ASSERT_TRUE(GetThemeGroupBoxColour(expected));
    EXPECT_EQ(Find<QLabel>(window, "LabelTitleSkipped")->palette().color(QPalette::WindowText),
              expected);
}

// Show on Map closes the results and opens the map, not modal, on every camera the last
// export wrote; without an export there is nothing to show.
TEST_F(frmResultsTest, ShowOnMapOpensTheMapOnTheLastExport)
{
    store.Write(kSettingMapTileServer, "");
    test::TempFolder cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // On Linux this variable sets where cached files go; pointing it at a temporary folder keeps
    // the test out of the user's own cache. It is set back at the end of the test.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.Path()));
    {
        frmResults window(state, names, store, &mainWindow);
        EXPECT_FALSE(Find<QPushButton>(window, "ButtonShowOnMap")->isEnabled());
    }
    AddCameraFile(1, "Fixed_Camera_050", test::kThreeCameras);
    state.exportWorkList = {{folder / "asc/Fixed_Camera_050.asc", 1, "50"}};
    state.exportReport.Add(folder / "asc/Fixed_Camera_050.asc", 3, "coordinates",
                           "5, 52, \"Camera C\"");
    // Queued before ShowExportResults(), which returns only when the results window has closed.
    // The timer fires while that window is the active modal one and presses its button.
    QTimer::singleShot(0, [] {
        auto* results = qobject_cast<frmResults*>(QApplication::activeModalWidget());
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(Find<QPushButton>(*results, "ButtonShowOnMap")->text(),
                  QStringLiteral("Show on Map"));
        Find<QPushButton>(*results, "ButtonShowOnMap")->click();
    });
    ShowExportResults(&mainWindow, state, names, store);
    // The map is searched for after the call has returned: not being modal, it stays open as a
    // child of the main window.
    auto* map = mainWindow.findChild<frmMap*>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_FALSE(map->isModal());
    // The two the export wrote, and the one it skipped (its coordinates lack a "."), marked.
    ASSERT_EQ(map->Cameras().Size(), 3u);
    // Masked with the flag, so other bits may be set as well. The line number must be the 3 given
    // in the report entry.
    EXPECT_EQ(map->Cameras().Cameras()[2].flags & MapCamera::kSkipped, MapCamera::kSkipped);
    EXPECT_EQ(map->Cameras().Cameras()[2].line, 3u);
    map->close();
    qputenv("XDG_CACHE_HOME", oldCache);
}

} // namespace
} // namespace rq
