// SPDX-License-Identifier: GPL-3.0-or-later
// The Rename File button of the real main window, from the click to the renamed entry.
#include "ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

namespace rq::test {
namespace {

using MainWindowRename = MainWindowFixture;

TEST_F(MainWindowRename, RenameFileRenamesTheSelectedEntryAndGivesTheFocusBackToMainList)
{
    UseDemoMode(false);
    AddCameraFiles({"A12.asc", "C3.asc", "fixed_50.asc"});
    frmMain& window = Open();
    Click("ButtonClassifyFiles");
    ASSERT_EQ(Entries(1), QStringList{"fixed_50"});
    ClickRow(0, 0);
    ASSERT_EQ(Selected(0), QStringList{"A12"});

    QObject timers;
    bool opened = false;
    QTimer::singleShot(0, &timers, [&] {
        QWidget* rename = QApplication::activeModalWidget();
        if (!rename)
            return;
        opened = true;
        auto* text = rename->findChild<QLineEdit*>(QStringLiteral("TextFileName"));
        text->setText(QStringLiteral("D07"));
        QTest::keyClick(text, Qt::Key_Return);
    });
    QTimer::singleShot(3000, &timers, [] {
        if (QWidget* rename = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the rename window was left open";
            rename->close();
        }
    });
    Click("ButtonRenameFile");

    EXPECT_TRUE(opened);
    EXPECT_EQ(Entries(0), (QStringList{"C3", "D07"}));
    EXPECT_EQ(Selected(0), QStringList{"D07"});
    EXPECT_EQ(Entries(1), QStringList{"fixed_50"});
    EXPECT_TRUE(Button("ButtonRenameFile")->isEnabled());
    // The focus the window gives back once it is active again (offscreen has no window
    // manager to reactivate it).
    EXPECT_EQ(window.focusWidget(), window.MainList());
    EXPECT_EQ(ReadBytes(folder / "asc/D07.asc"), "0.1, 0.2, \"Camera\"\r\n");
    EXPECT_TRUE(window.MainList()->selectionModel()->currentIndex().isValid());
}

} // namespace
} // namespace rq::test
