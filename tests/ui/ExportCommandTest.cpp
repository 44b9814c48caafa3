// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Export and Show Results buttons with the real export windows.
#include "MainWindowFixture.h"
#include "support/ResultsWindowWatcher.h"

#include "core/UserSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>

namespace rq::test {
namespace {

// Clicks through an export in the main window and checks the file written, the results windows
// opened and the duplicates setting. The constructor lays out the output folder and a one-camera
// source file, so each test has only to store its settings, call Open and classify before it
// exports.
class ExportCommandTest : public MainWindowFixture
{
protected:
    ExportCommandTest()
    {
        UseDemoMode(false);
        folder.MakeFolder("txt");
        folder.Write("asc/Fixed_050.asc", "1.50000, 50.50000, \"Camera\"\r\n");
    }
};

TEST_F(ExportCommandTest, ExportWritesTheFileShowsTheResultsAndOffersThemAgain)
{
    store.Write(kSettingShowResults, "1");
    Open();
    Click("ButtonClassifyFiles");
    // Made before the click: its timer closes the modal results window while the export still has
    // it open.
    ResultsWindowWatcher watcher;
    Click("ButtonExportCameras");
    // A line of three fields has no direction data, so both direction columns are 0.
    EXPECT_EQ(ReadBytes(folder / "txt/SpeedCamText.txt"),
              CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.50000,50.50000,1,50,0,0"}));
    EXPECT_EQ(watcher.opened, 1);
    EXPECT_TRUE(Button("ButtonShowResults")->isEnabled());

    Click("ButtonShowResults");
    // The count runs on from the export: one window then, one now.
    EXPECT_EQ(watcher.opened, 2);
}

TEST_F(ExportCommandTest, WithShowResultsOffNoWindowOpensButShowResultsIsEnabled)
{
    store.Write(kSettingShowResults, "0");
    Open();
    Click("ButtonClassifyFiles");
    ResultsWindowWatcher watcher;
    Click("ButtonExportCameras");
    EXPECT_EQ(watcher.opened, 0);
    EXPECT_TRUE(Button("ButtonShowResults")->isEnabled());
}

// Export For Device shows the main window's Leave out duplicates in a box of its own; a change
// there is the main window's too, both ways round.
TEST_F(ExportCommandTest, TheDeviceWindowShowsAndChangesLeaveOutDuplicates)
{
    Open();
    Click("ButtonClassifyFiles");
    auto* mainBox = m_window->findChild<QCheckBox*>(QStringLiteral("CheckLeaveOutDuplicates"));
    ASSERT_NE(mainBox, nullptr);
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "on before" : "off before");
        mainBox->setChecked(before);
        // Starts as the wrong answer, so a box that was not read cannot pass for a right one.
        bool shown = !before;
        bool opened = false;
        // Queued before the click, because the modal window holds the click until it closes; the
        // timer fires in that window's event loop.
        QTimer::singleShot(0, [&] {
            QWidget* device = QApplication::activeModalWidget();
            auto* box =
                device
                    ? device->findChild<QCheckBox*>(QStringLiteral("CheckDeviceLeaveOutDuplicates"))
                    : nullptr;
            if (box) {
                opened = true;
                shown = box->isChecked();
                box->click();
            }
            // Closed even when the box was not found, so the click returns and the test fails at
            // the assertion below instead of hanging.
            if (device)
                device->close();
        });
        Click("ButtonExportForDevice");
        ASSERT_TRUE(opened);
        EXPECT_EQ(shown, before);
        // The click in the device window flipped the value: on before means off now, in the shared
        // state and in the main window's box alike.
        EXPECT_EQ(state.exportLeaveOutDuplicates, !before);
        EXPECT_EQ(mainBox->isChecked(), !before);
    }
}

} // namespace
} // namespace rq::test
