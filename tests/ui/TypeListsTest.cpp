// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowFixture.h"

#include "ui/main/CatalogueListView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QTest>

namespace rq::test {
namespace {

// The window's lists after Classify Files: selection, the Add and Remove buttons, and drags. Drags
// are not made with the mouse; a test calls BeginListDrag(), DropOn() and EndListDrag() in that
// order.
class TypeLists : public MainWindowFixture
{
protected:
    // Five unclassified files, two of each of types 1, 2 and 4 after Classify Files.
    void OpenWithFiles()
    {
        // The prefixes match the patterns in the fixture's settings, though the case differs.
        // Lists 3 and 5 stay empty, which leaves them free as targets.
        AddDemoCameraFiles({"a1.asc", "b2.asc", "c3.asc", "d4.asc", "e5.asc", "Fixed_X.asc",
                            "Fixed_Y.asc", "RedSpeed_X.asc", "RedSpeed_Y.asc", "Section_X.asc",
                            "Section_Y.asc"});
        Open();
        Click("ButtonClassifyFiles");
    }

    // Sends a drop of a catalogue drag to a list, as the drag routine delivers it.
    bool DropOn(int list)
    {
        QListView* view = m_window->List(list);
        QMimeData mime;
        // The data is "0" even when the drag began in list 1, and that list's files still move;
        // the source is the list given to BeginListDrag().
        mime.setData(QString::fromLatin1(CatalogueListView::kMimeType), QByteArray("0"));
        const QPointF at = QPointF(view->viewport()->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns after the event was handled, so the accepted flag can be read at
        // once.
        QApplication::sendEvent(view->viewport(), &drop);
        return drop.isAccepted();
    }

    bool AnyListAcceptsDrops() const
    {
        // List 0 is MainList, 1 to 5 are the type lists.
        for (int list = 0; list < 6; ++list) {
            if (m_window->List(list)->viewport()->acceptDrops())
                return true;
        }
        return false;
    }
};

TEST_F(TypeLists, ExtendedSelectionAndTheRenameButton)
{
    OpenWithFiles();
    ASSERT_EQ(Entries(0), (QStringList{"a1", "b2", "c3", "d4", "e5"}));
    ClickRow(0, 1);
    EXPECT_EQ(Selected(0), QStringList{"b2"});
    EXPECT_TRUE(Button("ButtonRenameFile")->isEnabled());
    // Shift extends from the row clicked before, so rows 1 to 3 are selected. Rename needs exactly
    // one file and goes off.
    ClickRow(0, 3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(0), (QStringList{"b2", "c3", "d4"}));
    EXPECT_FALSE(Button("ButtonRenameFile")->isEnabled());
    // Control toggles a single row: c3 drops out and its neighbours stay.
    ClickRow(0, 2, Qt::ControlModifier);
    EXPECT_EQ(Selected(0), (QStringList{"b2", "d4"}));
    ClickRow(0, 4, Qt::ControlModifier);
    EXPECT_EQ(Selected(0), (QStringList{"b2", "d4", "e5"}));
    ClickRow(0, 0);
    EXPECT_EQ(Selected(0), QStringList{"a1"});
    EXPECT_TRUE(Button("ButtonRenameFile")->isEnabled());
}

TEST_F(TypeLists, OnlyOneListHoldsASelection)
{
    OpenWithFiles();
    ClickRow(0, 0);
    ClickRow(0, 2, Qt::ControlModifier);
    ClickRow(4, 1);
    EXPECT_TRUE(Selected(0).isEmpty());
    EXPECT_EQ(Selected(4), QStringList{"Section_Y"});
    // One file is selected, but in a type list; Rename works for MainList only.
    EXPECT_FALSE(Button("ButtonRenameFile")->isEnabled());

    ClickRow(2, 0);
    ClickRow(2, 1, Qt::ShiftModifier);
    EXPECT_TRUE(Selected(4).isEmpty());
    EXPECT_EQ(Selected(2).size(), 2);

    ClickRow(0, 3);
    EXPECT_TRUE(Selected(2).isEmpty());
    EXPECT_EQ(Selected(0), QStringList{"d4"});
    EXPECT_TRUE(Button("ButtonRenameFile")->isEnabled());
}

TEST_F(TypeLists, AddMovesTheSelectionSortedAndUnselected)
{
    OpenWithFiles();
    // Clicked in the order e5, a1, c3, so the sorted result below cannot come from the click
    // order.
    ClickRow(0, 4);
    ClickRow(0, 0, Qt::ControlModifier);
    ClickRow(0, 2, Qt::ControlModifier);
    Click("ButtonAdd3");
    EXPECT_EQ(Entries(0), (QStringList{"b2", "d4"}));
    EXPECT_EQ(Entries(3), (QStringList{"a1", "c3", "e5"}));
    EXPECT_TRUE(Selected(3).isEmpty());
    EXPECT_TRUE(Selected(0).isEmpty());
    EXPECT_EQ(FocusName(), QStringLiteral("ButtonExportCameras"));
}

TEST_F(TypeLists, AddWithNothingSelectedStillWithdrawsResults)
{
    OpenWithFiles();
    // Results are marked valid by hand, so no export has to run. The click must withdraw them
    // although no file moves.
    m_window->SetResultsValid(true);
    m_window->UpdateControlStates(false);
    Click("ButtonAdd3");
    EXPECT_TRUE(Entries(3).isEmpty());
    EXPECT_EQ(Entries(0).size(), 5);
    EXPECT_FALSE(m_window->ResultsValid());
    EXPECT_FALSE(Button("ButtonShowResults")->isEnabled());
}

TEST_F(TypeLists, AnyRemoveButtonReturnsTheTypeListSelection)
{
    OpenWithFiles();
    ClickRow(2, 0);
    ClickRow(2, 1, Qt::ControlModifier);
    // The selection is in list 2 and list 5 is empty: the number on the button does not choose the
    // list.
    Click("ButtonRemove5");
    EXPECT_TRUE(Entries(2).isEmpty());
    // RedSpeed_X sorts after e5, so the order ignores case; by character code the capital would
    // come first.
    EXPECT_EQ(Entries(0), (QStringList{"a1", "b2", "c3", "d4", "e5", "RedSpeed_X", "RedSpeed_Y"}));
    EXPECT_TRUE(Selected(0).isEmpty());
}

TEST_F(TypeLists, ClassifyKeepsTheSelectionOfFilesThatStay)
{
    AddDemoCameraFiles({"a1.asc", "Fixed_X.asc", "z9.asc"});
    Open();
    // Row 2 is z9 and row 1 is Fixed_X. Classifying takes Fixed_X away and z9 moves up to row 1,
    // so the selection has to follow the file and not the row number.
    ClickRow(0, 2);
    ClickRow(0, 1, Qt::ControlModifier);
    Click("ButtonClassifyFiles");
    EXPECT_EQ(Entries(0), (QStringList{"a1", "z9"}));
    EXPECT_EQ(Selected(0), QStringList{"z9"});
    EXPECT_TRUE(Button("ButtonRenameFile")->isEnabled());
}

TEST_F(TypeLists, DropsAreAcceptedOnlyDuringADragAndAlwaysMove)
{
    OpenWithFiles();
    EXPECT_FALSE(AnyListAcceptsDrops());
    // Both files are selected first, as a drag moves the selection of its source list.
    ClickRow(1, 0);
    ClickRow(1, 1, Qt::ControlModifier);
    // No drag under way: a drop is refused and nothing moves.
    EXPECT_FALSE(DropOn(5));
    EXPECT_EQ(Entries(1).size(), 2);

    // A drag from one type list straight to another.
    m_window->BeginListDrag(1);
    for (int list = 0; list < 6; ++list)
        EXPECT_TRUE(m_window->List(list)->viewport()->acceptDrops()) << list;
    // Dropped on its own list: nothing happens.
    EXPECT_TRUE(DropOn(1));
    // The drop on its own list was accepted but did not end the drag, so the next drop still
    // works.
    EXPECT_EQ(Entries(1).size(), 2);
    EXPECT_TRUE(DropOn(5));
    m_window->EndListDrag();
    EXPECT_TRUE(Entries(1).isEmpty());
    EXPECT_EQ(Entries(5), (QStringList{"Fixed_X", "Fixed_Y"}));
    EXPECT_FALSE(AnyListAcceptsDrops());

    // From MainList onto a type list.
    ClickRow(0, 0);
    // The same steps with MainList as the source; the focus then goes to Export, as it does after
    // an Add button.
    m_window->BeginListDrag(0);
    EXPECT_TRUE(DropOn(4));
    m_window->EndListDrag();
    EXPECT_EQ(Entries(4), (QStringList{"a1", "Section_X", "Section_Y"}));
    EXPECT_EQ(FocusName(), QStringLiteral("ButtonExportCameras"));
}

TEST_F(TypeLists, DragEndedOutsideTheListsChangesNothing)
{
    OpenWithFiles();
    ClickRow(0, 0);
    // With no drop between the two calls the files stay, and the lists must stop accepting drops
    // again.
    m_window->BeginListDrag(0);
    m_window->EndListDrag();
    EXPECT_EQ(Entries(0).size(), 5);
    EXPECT_FALSE(AnyListAcceptsDrops());
}

} // namespace
} // namespace rq::test
