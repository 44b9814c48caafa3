// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rename/frmRename.h"

#include "MainListModel.h"
#include "core/Classification.h"
#include "core/DataFolders.h"
#include "platform/FileServices.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/AccessibleNames.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/common/WindowFont.h"
#include "ui/rename/RenameSelectedFile.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace rq {
namespace {

// Drives the rename window with simulated keys and clicks, and checks the outcome in the folder on
// disk, in catalogue list 0 and in the selection of a real list view. The fixture writes the
// files, reads them into the catalogue and shows them through MainListModel, whose resets carry a
// rename back to the view. Open builds the window directly for one entry. RunRenameSelectedFile
// goes through the function that opens it modally, so it has to queue its interaction before the
// call.
class RenameWindowTest : public ::testing::Test
{
protected:
    RenameWindowTest()
    {
        // The setting has to be in the store before LoadDataFolders is given the store below.
        store.Write("DemoMode", "0");
        state.programFolder = folder.Path();
        LoadDataFolders(state, store);
        for (const char* file : {"A12.asc", "abc.asc", "b7.ASC", "C3.asc", "Zeta.asc"})
            folder.Write(std::string("asc/") + file, std::string("contents of ") + file);
        // Two-digit numbers, Row10 to Row69, so that text order is also number order. Together
        // with the five files above they make the list longer than its visible part, which the
        // placement test needs.
        for (int i = 0; i < 60; ++i)
            folder.Write("asc/Row" + std::to_string(10 + i) + ".asc", "");
        // Reads the folder as it is now; a file written after this line would have no entry in the
        // list.
        ListCameraFiles(state.catalogue, CameraFolder(state));

        model = std::make_unique<test::MainListModel>(state.catalogue);
        mainWindow = std::make_unique<QWidget>();
        ApplyWindowFont(mainWindow.get());
        mainWindow->setGeometry(120, 90, 794, 568);
        mainList = new QListView(mainWindow.get());
        mainList->setObjectName(QStringLiteral("MainList"));
        // The rename window takes the width of its text box from this list: the 225 here is the
        // 225 expected in the layout test.
        mainList->setGeometry(384, 32, 225, 498);
        mainList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        mainList->setModel(model.get());
        mainWindow->show();
        // The placement tests map list coordinates to the screen, so the main window has to be
        // really shown before a test starts.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
    }
    ~RenameWindowTest() override
    {
        // The window goes before the model it shows.
        mainWindow.reset();
    }

    // Compares exactly, including letter case, and gives -1 when no entry matches. Tests use the
    // -1 to prove that an old name is gone. Rows are looked up again after a rename, because the
    // entry may have moved.
    int RowOf(std::string_view name) const
    {
        const auto& entries = state.catalogue.List(0).Entries();
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const CatalogueEntry& e) { return e.name == name; });
        return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    }
    // Adds the names one by one to a cleared selection; the last one also becomes the current
    // entry. An empty list leaves nothing selected. Each name has to be in list 0, since a row of
    // -1 gives an invalid index.
    void Select(std::initializer_list<std::string_view> names)
    {
        auto* selection = mainList->selectionModel();
        selection->clearSelection();
        for (auto name : names)
            selection->setCurrentIndex(model->index(RowOf(name)), QItemSelectionModel::Select);
    }
    // Selects the entry first, then shows the window without blocking, so that the test can go on
    // working with it. The caller owns the window and has to let go of it before the fixture
    // destroys the main window, which is its parent.
    std::unique_ptr<frmRename> Open(std::string_view name)
    {
        Select({name});
        auto window =
            std::make_unique<frmRename>(mainList, RowOf(name), state, names, mainWindow.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(1); // the placement queued after showing
        return window;
    }
    static QLineEdit* TextFileName(QWidget* window)
    {
        return window->findChild<QLineEdit*>(QStringLiteral("TextFileName"));
    }
    // Sorted, because the order in which a folder lists its files is not fixed and the tests
    // compare whole snapshots taken before and after an action.
    std::vector<std::string> FilesOnDisk() const
    {
        auto names = ListFolderFiles(folder / "asc")->names;
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex& index : mainList->selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    }

    // Runs RenameSelectedFile; `interact` gets the rename window once it is open. A window left
    // open is closed after a while so that a failing test cannot hang. Returns whether a
    // window opened.
    bool RunRenameSelectedFile(std::function<void(QWidget*)> interact = {})
    {
        bool opened = false;
        // Queued before the blocking call below, so it runs inside the event loop of the modal
        // window. The capture by reference is valid because the timer has fired by the time this
        // method returns.
        QTimer::singleShot(0, &timers, [&] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                opened = true;
                if (interact)
                    interact(window);
            }
        });
        // Captures nothing, because it can still be pending when this method returns. Its context
        // object, timers, cancels it when the fixture goes, so it cannot close a window of a later
        // test.
        QTimer::singleShot(3000, &timers, [] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "the rename window was left open";
                window->close();
            }
        });
        RenameSelectedFile(mainWindow.get(), mainList, state, names, dialogs);
        // When no window was opened, no event loop may have run yet. This wait lets the zero timer
        // fire while opened and interact still exist; it then finds no modal window and the result
        // stays false.
        QTest::qWait(5);
        return opened;
    }

    test::TempFolder folder;
    MemoryUserSettingsStore store;
    AppState state;
    cNamesClass names;
    test::ScriptedDialogs dialogs;
    // Declared after state, because its destructor unregisters itself from state.catalogue and
    // members are destroyed in reverse order.
    std::unique_ptr<test::MainListModel> model;
    std::unique_ptr<QWidget> mainWindow;
    // Owned by mainWindow as its child, so it is dangling once mainWindow has been reset.
    QListView* mainList = nullptr;
    QObject timers;
};

TEST_F(RenameWindowTest, SmallFixedModalToolWindowWithItsControlsInPlace)
{
    auto window = Open("C3");
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window->isModal());
    // The size follows from the controls below with a margin of 4: the text box ends at 4 + 225 =
    // 229, which gives a width of 233, and the buttons end at 32 + 21 = 53, which gives a height
    // of 57.
    EXPECT_EQ(window->minimumSize(), QSize(233, 57));
    EXPECT_EQ(window->maximumSize(), QSize(233, 57));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Rename File"));

    QLineEdit* text = TextFileName(window.get());
    auto* rename = window->findChild<QPushButton*>(QStringLiteral("ButtonRename"));
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("ButtonCancel"));
    ASSERT_TRUE(text && rename && cancel);
    EXPECT_EQ(text->geometry(), QRect(4, 8, 225, 19));
    EXPECT_EQ(text->width(), mainList->width());
    EXPECT_EQ(rename->geometry(), QRect(108, 32, 57, 21));
    EXPECT_EQ(cancel->geometry(), QRect(172, 32, 57, 21));
    EXPECT_FALSE(rename->icon().isNull());
    EXPECT_FALSE(cancel->icon().isNull());
    EXPECT_EQ(text->text(), QStringLiteral("C3"));
    // The whole name is selected on opening, so the first key typed replaces it.
    EXPECT_EQ(text->selectedText(), QStringLiteral("C3"));
    EXPECT_EQ(window->focusWidget(), text);
    EXPECT_EQ(text->nextInFocusChain(), rename);
    EXPECT_EQ(rename->nextInFocusChain(), cancel);
    EXPECT_EQ(window->parentWidget(), mainWindow.get());
    EXPECT_EQ(test::ControlsWithoutAccessibleName(window.get()), QStringList());
    EXPECT_FALSE(rename->toolTip().isEmpty());
    EXPECT_FALSE(cancel->toolTip().isEmpty());
}

// The list is widened before the window is built, and both the text box and the right edge of the
// cancel button have to follow. In the standard layout both edges are at 228: 4 + 225 - 1 and 172
// + 57 - 1, as QRect::right() is the last column inside.
TEST_F(RenameWindowTest, TextBoxFollowsAWiderList)
{
    mainList->setFixedWidth(300);
    auto window = Open("C3");
    EXPECT_EQ(TextFileName(window.get())->width(), 300);
    const auto* cancel = window->findChild<QPushButton*>(QStringLiteral("ButtonCancel"));
    EXPECT_EQ(cancel->geometry().right(), TextFileName(window.get())->geometry().right());
    EXPECT_LE(cancel->geometry().right(), window->width());
}

TEST_F(RenameWindowTest, PlacedJustLeftOfTheListLevelWithTheSelectedEntry)
{
    struct Row
    {
        const char* entry;
        qreal listPointSize;
    };
    // Row69 is the last entry, far below the visible part of the list at first.
    for (const Row row :
         {Row{"A12", 8.25}, Row{"C3", 8.25}, Row{"Row69", 8.25}, Row{"Row30", 14.0}}) {
        SCOPED_TRACE(row.entry);
        QFont font = mainList->font();
        font.setPointSizeF(row.listPointSize);
        mainList->setFont(font);
        // Puts every case back to the same starting point, so that Row69 and Row30 have to be
        // scrolled into view again by the opening and not by an earlier case.
        mainList->scrollToTop();
        auto window = Open(row.entry);

        const QModelIndex index = model->index(RowOf(row.entry));
        const QRect line = mainList->visualRect(index);
        EXPECT_TRUE(mainList->viewport()->rect().contains(line)) << "entry not in view";
        // visualRect is in viewport coordinates, so the viewport does the mapping; mapping through
        // the list itself would be off by the width of its frame.
        const int lineTop = mainList->viewport()->mapToGlobal(line.topLeft()).y();
        EXPECT_EQ(TextFileName(window.get())->mapToGlobal(QPoint(0, 0)).y(), lineTop);
        const QRect frame = window->frameGeometry();
        // The outer frame, not the client area, ends three pixels before the list. With the list's
        // left edge at 504 on the screen (120 + 384), the first column after the frame is 501.
        EXPECT_EQ(frame.x() + frame.width(), mainList->mapToGlobal(QPoint(0, 0)).x() - 3);
    }
}

TEST_F(RenameWindowTest, AFrameThatArrivesLateKeepsTheTextBoxLevelWithTheEntry)
{
    auto window = Open("C3");
    const QModelIndex index = model->index(RowOf("C3"));
    const int lineTop =
        mainList->viewport()->mapToGlobal(mainList->visualRect(index).topLeft()).y();
    const int listLeft = mainList->mapToGlobal(QPoint(0, 0)).x();
    // As a window manager would report it once it has framed the window: borders and a title
    // bar. Placed before, without them, then again with them.
    struct Frame
    {
        const char* label;
        QMargins margins;
    };
    // The same window is placed three times with different margins, so an offset that added up
    // from one call to the next would show.
    for (const Frame frame :
         {Frame{"none yet", QMargins()}, Frame{"title bar and borders", QMargins(1, 22, 1, 1)},
          Frame{"thick borders", QMargins(4, 18, 4, 4)}}) {
        SCOPED_TRACE(frame.label);
        window->PlaceBesideEntry(frame.margins);
        EXPECT_EQ(TextFileName(window.get())->mapToGlobal(QPoint(0, 0)).y(), lineTop);
        // The right border lies between the client area and the gap. With a border of 4 and the
        // list at 504, the client area has to end before 497, so that the border ends before 501.
        EXPECT_EQ(window->geometry().right() + 1 + frame.margins.right(), listLeft - 3);
    }
}

// The cases are a chain: each one renames the file the previous one produced, so their order
// matters and the content stays that of A12.asc. The name is taken literally: the spaces of " B08
// " survive, and "B09.asc" still gets the extension, giving B09.asc.asc. Enter on the cancel
// button commits as well.
TEST_F(RenameWindowTest, EnterCommitsFromEveryControlAndTheNewEntryIsSelected)
{
    struct Row
    {
        const char* control;
        const char* old;
        const char* typed;
        const char* file;
    };
    for (const Row row : {Row{"TextFileName", "A12", "B07", "B07.asc"},
                          Row{"ButtonRename", "B07", " B08 ", " B08 .asc"},
                          Row{"ButtonCancel", " B08 ", "B09.asc", "B09.asc.asc"}}) {
        SCOPED_TRACE(row.control);
        auto window = Open(row.old);
        QLineEdit* text = TextFileName(window.get());
        // Shows that the window takes the Enter key before the line edit handles it: with the key
        // passed on, returnPressed would be emitted and the count would not be 0.
        QSignalSpy textGotEnter(text, &QLineEdit::returnPressed);
        text->setText(QString::fromUtf8(row.typed));
        QTest::keyClick(window->findChild<QWidget*>(QString::fromUtf8(row.control)),
                        Qt::Key_Return);

        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(textGotEnter.count(), 0) << "Enter reached the text box";
        EXPECT_EQ(test::ReadBytes(folder / (std::string("asc/") + row.file)),
                  "contents of A12.asc");
        EXPECT_EQ(RowOf(row.old), -1);
        const int newRow = RowOf(row.typed);
        ASSERT_GE(newRow, 0);
        EXPECT_EQ(SelectedRows(), std::vector<int>{newRow});
        EXPECT_EQ(mainList->currentIndex().row(), newRow);
    }
}

TEST_F(RenameWindowTest, CheckMarkCommitsAndCrossOrEscapeLeaves)
{
    {
        auto window = Open("A12");
        TextFileName(window.get())->setText(QStringLiteral("B07"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonRename")),
                          Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(FileExists(folder / "asc/B07.asc"));
    }
    // Taken after the first rename, so it contains B07.asc. Every way of leaving then opens B07
    // again, which works only while the ones before it have renamed nothing.
    const auto files = FilesOnDisk();
    const auto leave = std::vector<std::function<void(QWidget*)>>{
        [](QWidget* w) {
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButtonCancel")),
                              Qt::LeftButton);
        },
        [](QWidget* w) { QTest::keyClick(TextFileName(w), Qt::Key_Escape); },
        [](QWidget* w) {
            QTest::keyClick(w->findChild<QPushButton*>(QStringLiteral("ButtonRename")),
                            Qt::Key_Escape);
        },
    };
    for (std::size_t i = 0; i < leave.size(); ++i) {
        SCOPED_TRACE(i);
        auto window = Open("B07");
        TextFileName(window.get())->setText(QStringLiteral("Other"));
        leave[i](window.get());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
        EXPECT_EQ(FilesOnDisk(), files);
    }
}

// One window serves all cases, since each refusal restores A12 and leaves it open for the next
// name. "zeta" and "B7" collide with Zeta.asc and b7.ASC, so the check for a taken name ignores
// letter case, in the extension too.
TEST_F(RenameWindowTest, TakenOrInvalidNamePutsTheOldNameBackSelectedAndSaysWhy)
{
    struct Row
    {
        const char* typed;
        const char* reason;
    };
    auto window = Open("A12");
    QLineEdit* text = TextFileName(window.get());
    auto* reason = window->findChild<QLabel*>(QStringLiteral("LabelRefusal"));
    ASSERT_TRUE(reason);
    EXPECT_FALSE(reason->isVisible());
    const int textTop = text->mapToGlobal(QPoint(0, 0)).y();
    const auto files = FilesOnDisk();
    for (const Row row :
         {Row{"x;y", "may not contain any of these characters: \\ / :"}, Row{"a!b", "characters:"},
          Row{"#1", "characters:"}, Row{"who?", "characters:"}, Row{"C3", "already exists"},
          Row{"zeta", "already exists"}, Row{"B7", "already exists"},
          Row{"..", "may not begin with a dot"}, Row{".hidden", "may not begin with a dot"}}) {
        SCOPED_TRACE(row.typed);
        text->setText(QString::fromUtf8(row.typed));
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(text->text(), QStringLiteral("A12"));
        EXPECT_EQ(text->selectedText(), QStringLiteral("A12"));
        EXPECT_EQ(window->focusWidget(), text);
        EXPECT_TRUE(reason->isVisible());
        EXPECT_TRUE(reason->text().contains(QString::fromUtf8(row.reason)))
            << reason->text().toStdString();
        EXPECT_TRUE(window->rect().contains(reason->geometry()));
        // The window grew below; the text box stayed beside the entry.
        EXPECT_EQ(text->mapToGlobal(QPoint(0, 0)).y(), textTop);
    }
    EXPECT_EQ(FilesOnDisk(), files);
    // The reason appears in the window's own label; no message box may be used for it.
    EXPECT_TRUE(dialogs.messageTexts.isEmpty());
}

// After a refusal the reason follows what is typed: another reason for another bad name, none
// for a name that would be taken; the rule itself does not change.
TEST_F(RenameWindowTest, TheReasonFollowsTheNameBeingTyped)
{
    auto window = Open("A12");
    QLineEdit* text = TextFileName(window.get());
    auto* reason = window->findChild<QLabel*>(QStringLiteral("LabelRefusal"));
    // Measured before the refusal makes the window grow, so that the last case can check that it
    // shrinks back completely.
    const int smallHeight = window->height();
    text->setText(QStringLiteral("x;y"));
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(reason->isVisible());
    struct Row
    {
        const char* typed;  // typed after selecting everything
        const char* reason; // "" when none is shown
    };
    for (const Row row : {Row{"C3", "already exists"}, Row{"C3!", "characters:"},
                          Row{".x", "may not begin with a dot"}, Row{"zeta", "already exists"},
                          Row{"Fresh name", ""}}) {
        SCOPED_TRACE(row.typed);
        text->selectAll();
        // Sends one key at a time, so the reason passes through the states in between: "C3" is
        // already taken before the "!" turns it into a name with a forbidden character. Unlike
        // setText, typing also makes QLineEdit emit textEdited.
        QTest::keyClicks(text, QString::fromUtf8(row.typed));
        EXPECT_EQ(text->text(), QString::fromUtf8(row.typed));
        const bool shown = *row.reason != '\0';
        EXPECT_EQ(reason->isVisible(), shown);
        if (shown)
            EXPECT_TRUE(reason->text().contains(QString::fromUtf8(row.reason)))
                << reason->text().toStdString();
        else
            EXPECT_EQ(window->height(), smallHeight);
    }
    // The new window has to start without a refusal behind it, so the old one is removed first.
    window.reset();
    // Before any refusal the window says nothing while the user types.
    auto fresh = Open("A12");
    TextFileName(fresh.get())->selectAll();
    QTest::keyClicks(TextFileName(fresh.get()), QStringLiteral("C3"));
    EXPECT_FALSE(fresh->findChild<QLabel*>(QStringLiteral("LabelRefusal"))->isVisible());
}

// The file disappears while the window is open, so B07 passes the name checks and the rename
// itself fails. Unlike a refused name, the typed one is kept, and the catalogue entry keeps its
// old name because nothing changed on disk.
TEST_F(RenameWindowTest, RenameTheFileSystemRefusesKeepsTheTypedNameAndTheWindowOpen)
{
    auto window = Open("A12");
    ASSERT_TRUE(DeleteFile(folder / "asc/A12.asc"));
    TextFileName(window.get())->setText(QStringLiteral("B07"));
    QTest::keyClick(TextFileName(window.get()), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(TextFileName(window.get())->text(), QStringLiteral("B07"));
    EXPECT_GE(RowOf("A12"), 0);
    EXPECT_TRUE(dialogs.messageTexts.isEmpty());
}

TEST_F(RenameWindowTest, EmptyNameOrOnlyOtherLetterCaseClosesWithoutRenaming)
{
    const auto files = FilesOnDisk();
    // "ABC" differs from the entry "abc" only in letter case and counts as unchanged.
    for (const char* typed : {"", "ABC"}) {
        SCOPED_TRACE(typed);
        auto window = Open("abc");
        TextFileName(window.get())->setText(QString::fromUtf8(typed));
        // Key_Enter is the key of the number pad, a different code from the Key_Return of the
        // other tests; both have to work.
        QTest::keyClick(TextFileName(window.get()), Qt::Key_Enter);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(FilesOnDisk(), files);
        // RowOf respects letter case, so this also fails if the entry has become "ABC".
        EXPECT_GE(RowOf("abc"), 0);
    }
}

TEST_F(RenameWindowTest, RenameSelectedFileOpensTheWindowAndRenames)
{
    // b7.ASC is found again although the entry's file would be b7.asc.
    Select({"b7"});
    const bool opened = RunRenameSelectedFile([](QWidget* window) {
        QLineEdit* text = TextFileName(window);
        // A failure here only leaves the lambda; the window then stays open until the three-second
        // timer closes it.
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), QStringLiteral("b7"));
        QTest::keyClicks(text, QStringLiteral("Fixed_50"));
        QTest::keyClick(text, Qt::Key_Return);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(test::ReadBytes(folder / "asc/Fixed_50.asc"), "contents of b7.ASC");
    // The new name is looked up in list 0, so the entry has to stay there although its name has
    // changed.
    EXPECT_EQ(SelectedRows(), std::vector<int>{RowOf("Fixed_50")});
    EXPECT_TRUE(dialogs.messageTexts.isEmpty());
}

// The file is deleted after the catalogue was read, so the entry is still there to be selected.
// The missing file is noticed before a window opens, and the message goes to dialogs. The text is
// compared exactly, including its trailing spaces.
TEST_F(RenameWindowTest, RenameSelectedFileOfADeletedFileShowsTheMessage)
{
    Select({"C3"});
    ASSERT_TRUE(DeleteFile(folder / "asc/C3.asc"));
    EXPECT_FALSE(RunRenameSelectedFile());
    EXPECT_EQ(dialogs.messageTitles, QStringList{QStringLiteral("Rename Speed Camera File")});
    EXPECT_EQ(dialogs.messageTexts,
              QStringList{QStringLiteral("Error renaming C3.asc: The system cannot find the "
                                         "file specified.          ")});
    EXPECT_GE(RowOf("C3"), 0);
}

// With no entry or with two, the call does nothing and does so silently: neither a window nor a
// message.
TEST_F(RenameWindowTest, RenameSelectedFileNeedsExactlyOneSelectedEntry)
{
    for (auto selection : {std::initializer_list<std::string_view>{},
                           std::initializer_list<std::string_view>{"A12", "C3"}}) {
        SCOPED_TRACE(selection.size());
        Select(selection);
        EXPECT_FALSE(RunRenameSelectedFile());
    }
    EXPECT_TRUE(dialogs.messageTexts.isEmpty());
}

} // namespace
} // namespace rq
