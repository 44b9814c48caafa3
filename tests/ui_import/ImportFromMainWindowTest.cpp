// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainWindowFixture.h"
#include "ui/import/frmImport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace rq::test {
namespace {

// Drives the import window the way a user reaches it, from the main window's button. A test first
// fills the fixture's folder and calls Open, then passes Import a function that works the modal
// window and closes it. Once Import returns, the test compares the main window's lists, buttons
// and focus with their state before. One test runs an import that replaces the camera files; the
// other leaves with Escape before Start.
class ImportFromMainWindow : public MainWindowFixture
{
protected:
    // Clicks Import Files and, once the import window is up, lets `use` work it; `use` must
    // close it. Should the window never close, a safety timer closes it so the test ends.
    void Import(const std::function<void(frmImport&)>& use)
    {
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        // Queued before the click because the modal window holds up Click until it closes; the
        // zero timer fires in the event loop that runs meanwhile.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<frmImport*>(QApplication::activeModalWidget());
            EXPECT_NE(window, nullptr);
            if (window)
                use(*window);
            // Counted from the end of `use`, so a long run inside it does not eat into the 10
            // seconds. The timer is a local and dies with Import, so it cannot fire later.
            safety.start(10000);
        });
        Click("ButtonImportFiles");
    }
    static void ClickIn(frmImport& window, const char* name)
    {
        auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    bool ListsEnabled() const
    {
        // One disabled list among 0 to 5 is enough for false, so a false result does not mean that
        // all six are disabled.
        for (int list = 0; list <= 5; ++list) {
            if (!m_window->List(list)->isEnabled())
                return false;
        }
        return true;
    }
};

TEST_F(ImportFromMainWindow, AnImportThatChangedFilesRebuildsTheLists)
{
    UseDemoMode(false);
    AddCameraFiles({"old_one.asc", "old_two.asc"});
    // Type 1 at speed 50 becomes Fixed_Camera_050 and type 5 at speed 30 becomes
    // Mobile_Camera_030.
    folder.Write("import/txt/cameras.txt", CrLfLines({"1.0,2.0,1,50,0,0", "3.0,4.0,5,30"}));
    frmMain& main = Open();
    // Valid results enable ButtonShowResults, so finding it disabled after the import shows that
    // the import took them back.
    main.SetResultsValid(true);
    main.UpdateControlStates(false);
    ASSERT_EQ(Entries(0), (QStringList{"old_one", "old_two"}));

    bool listsEnabledDuringImport = true;
    QStringList entriesAfterRun;
    QPoint offset;
    Import([&](frmImport& window) {
        listsEnabledDuringImport = ListsEnabled();
        offset = window.pos() - main.pos();
        ClickIn(window, "OptionSource2");
        ClickIn(window, "ButtonStart");
        EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.RunInProgress(); }, 20000));
        // Read before Finish closes the window, to tell the clearing during the run from the
        // reload that follows.
        entriesAfterRun = Entries(0);
        ClickIn(window, "ButtonFinish");
    });

    EXPECT_FALSE(listsEnabledDuringImport);
    EXPECT_EQ(offset, QPoint(80, 105));
    // The old entries went when the target folder was emptied, before the reload.
    EXPECT_TRUE(entriesAfterRun.isEmpty()) << entriesAfterRun.join(",").toStdString();
    EXPECT_EQ(Entries(0), (QStringList{"Fixed_Camera_050", "Mobile_Camera_030"}));
    EXPECT_TRUE(ListsEnabled());
    EXPECT_FALSE(Button("ButtonShowResults")->isEnabled());
    // The desktop gives the activation back to the main window; the offscreen platform not.
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(FocusName(), QStringLiteral("ButtonClassifyFiles"));
    // The new files classify by their names.
    Click("ButtonClassifyFiles");
    EXPECT_EQ(Entries(1), QStringList{"Fixed_Camera_050"});
    EXPECT_EQ(Entries(5), QStringList{"Mobile_Camera_030"});
}

TEST_F(ImportFromMainWindow, ClosingBeforeStartOnlyRefreshesTheButtons)
{
    UseDemoMode(false);
    AddCameraFiles({"old_one.asc"});
    folder.Write("import/txt/cameras.txt", CrLfLines({"1.0,2.0,1,50,0,0"}));
    frmMain& main = Open();
    main.SetResultsValid(true);
    main.UpdateControlStates(false);
    Import([](frmImport& window) { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_EQ(Entries(0), QStringList{"old_one"});
    EXPECT_TRUE(ListsEnabled());
    // Nothing was changed, so the results set valid above still count.
    EXPECT_TRUE(Button("ButtonShowResults")->isEnabled());
    EXPECT_EQ(ReadBytes(folder / "asc/old_one.asc"), "0.1, 0.2, \"Camera\"\r\n");
}

} // namespace
} // namespace rq::test
