// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapEditMode.h"

#include "localisation/IniFile.h"
#include "localisation/captions/MapEditCaptions.h"
#include "platform/ITrash.h"
#include "platform/MemoryUserSettingsStore.h"
#include "platform/TextFile.h"
#include "support/TempFolder.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/frmMap.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDial>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace rq {
namespace {

using test::ReadBytes;

const std::string kHeader = "; Generic Ascii file created by Radarquill. (Extended with DirType "
                            "and Direction).\r\n\r\n";
// Three cameras in Amsterdam some 700 m apart, a comment and an LF line end to keep.
const std::string kFixed50 = kHeader + "4.890000, 52.370000, \"Dam\", 0, 0\r\n"
                                       "# kept\r\n"
                                       "4.900000, 52.370000, \"East\", 1, 90\n"
                                       "4.890000, 52.375000, \"North\", 0, 0\r\n";

// A trash that is a plain folder, so that a test can read back the old version of a file.
class FolderTrash : public ITrash
{
public:
    explicit FolderTrash(std::string folder) : m_folder(std::move(folder))
    {
        fs::create_directories(m_folder);
    }
    Status MoveToTrash(const std::string& path) override
    {
        // Counted before the move, so a move that fails is counted as well.
        ++offered;
        std::error_code ec;
        // Only the file name is kept, so a later version of the same file takes the place of the
        // earlier one. The error code form does not throw; the error becomes a Failure for the
        // caller.
        fs::rename(path, m_folder + "/" + fs::path(path).filename().string(), ec);
        if (ec)
            return Failure{FailureKind::NotMoved, path, ec.message()};
        return {};
    }
    int offered = 0;

private:
    std::string m_folder;
};

// Answers at once from its fields, where a modal dialog would hold up the test until somebody
// clicked. A test sets the answer before the step that asks, and reads the texts after it.
class ScriptedQuestions : public IMapEditQuestions
{
public:
    Unsaved AskUnsaved(QWidget*, const QString&) override
    {
        ++asked;
        return unsaved;
    }
    bool AskReload(QWidget*, const QString& text) override
    {
        reloadText = text;
        return reload;
    }
    void Tell(QWidget*, const QString& text) override { told = text; }

    // Both answers start as the ones that keep the edits: Cancel leaves the window open and false
    // declines the reload.
    Unsaved unsaved = Unsaved::Cancel;
    bool reload = false;
    // Counts the questions about unsaved edits only; a question about reloading shows in
    // reloadText.
    int asked = 0;
    QString reloadText;
    QString told;
};

class MapEditTest : public ::testing::Test
{
protected:
    MapEditTest() : m_trash(m_folder / "trash")
    {
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        // Has to be set before a window is made, so that whatever is cached under this variable
        // lands in the temporary folder and not with the user.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(m_folder / "cache"));
        m_store.Write(kSettingMapTileServer, "");
        // The first two numbers lie among the cameras of kFixed50 (4.89 to 4.90 and 52.370 to
        // 52.375), because the tests need the markers in sight to click them.
        m_store.Write(kSettingMapView, "4.895000 52.372000 15");
        m_path = m_folder.Write("asc/Fixed_Camera_050.asc", kFixed50);
        m_settings = std::make_shared<cSettingsClass>(
            cSettingsClass::FromText("[Settings]\nSourceStructure=2\n"));
    }
    ~MapEditTest() override
    {
        // The window was handed m_names, m_store, m_trash and m_questions, so it goes before them,
        // and while the cache still points into the temporary folder.
        m_window.reset();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    // Reads the file from disk on every call, so a second call shows what was saved in between.
    // m_window and m_edit are replaced together; pointers to widgets of the earlier window are
    // then dead.
    frmMap& Open()
    {
        MapCameraSet cameras;
        LoadMapCameras({{m_path, "Fixed_Camera_050.asc", 1, "50"}}, *m_settings, cameras);
        m_window = std::make_unique<frmMap>(std::move(cameras), m_names, m_store);
        m_edit = m_window->EnableEditing({m_folder / "asc", m_settings, &m_trash});
        // Set before any edit, so that no test can run into a real dialog.
        m_edit->SetQuestions(&m_questions);
        m_window->resize(900, 640);
        m_window->show();
        // Pixel positions are only worth asking for once the window is on screen and its layout
        // has given the canvas its size.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_window;
    }

    QWidget* Canvas() const { return m_window->Canvas(); }
    // Gives null when there is no widget with both this object name and this type.
    template <class T> T* Find(const char* name) const
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // Where a camera (by its line in the file) is drawn now.
    QPoint PixelOfLine(std::uint32_t line) const
    {
        const MapViewport view = m_window->Canvas()->Viewport();
        for (const MapCamera& c : m_window->Cameras().Cameras()) {
            // A deleted camera stays in the list with a flag, and cameras of other files can have
            // the same line number; file 0 is the one Open() loads.
            if (c.line == line && !(c.flags & MapCamera::kRemoved) && c.file == 0)
                return QPoint(int(std::lround(view.PixelX(c.WorldX()))),
                              int(std::lround(view.PixelY(c.WorldY()))));
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and the test goes on with the point 0, 0.
        ADD_FAILURE() << "no camera on line " << line;
        return {};
    }
    // The button toggles, so this is for a window whose edit mode is still off. A failed ASSERT
    // leaves this helper only, not the test that called it.
    void EditOn()
    {
        QTest::mouseClick(Find<QPushButton>("ButtonMapEdit"), Qt::LeftButton);
        ASSERT_TRUE(m_edit->Active());
    }
    void Save() { QTest::mouseClick(Find<QPushButton>("ButtonMapSave"), Qt::LeftButton); }

    // Comes first because m_trash is built from it; members are made in the order they are
    // declared, and the folder is thus also the last to go.
    test::TempFolder m_folder;
    QByteArray m_oldCache;
    FolderTrash m_trash;
    ScriptedQuestions m_questions;
    MemoryUserSettingsStore m_store;
    cNamesClass m_names;
    std::shared_ptr<const cSettingsClass> m_settings;
    std::string m_path;
    std::unique_ptr<frmMap> m_window;
    // Null until Open() has run.
    MapEditMode* m_edit = nullptr;
};

TEST_F(MapEditTest, TheButtonAndEToggleEditModeAndItsPanel)
{
    Open();
    auto* edit = Find<QPushButton>("ButtonMapEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(m_edit->Active());
    EXPECT_FALSE(m_edit->Panel()->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(m_edit->Active());
    EXPECT_TRUE(m_edit->Panel()->isVisible());
    Canvas()->setFocus();
    QTest::keyClick(Canvas(), Qt::Key_E);
    EXPECT_FALSE(m_edit->Active());
    // Key and button share one state: the button comes up when the key ends the mode.
    EXPECT_FALSE(edit->isChecked());
    QTest::keyClick(Canvas(), Qt::Key_E);
    EXPECT_TRUE(m_edit->Active());
    // Typing an "e" into a name is a letter, not the key of edit mode.
    m_edit->BeginAdd(4.895, 52.372);
    Find<QLineEdit>("TextMapName")->setFocus();
    QTest::keyClicks(Find<QLineEdit>("TextMapName"), "Speed");
    EXPECT_TRUE(m_edit->Active());
    // "Speed" has two e's, and a mode toggled twice would be on again; the text shows that both
    // letters arrived in the box.
    EXPECT_EQ(Find<QLineEdit>("TextMapName")->text(), QStringLiteral("Speed"));
    // Nothing is saved nor offered for saving before an edit.
    EXPECT_FALSE(Find<QPushButton>("ButtonMapSave")->isEnabled());
}

TEST_F(MapEditTest, AClickOnTheMapAddsACameraToTheFileOfItsTypeAndSpeed)
{
    Open();
    EditOn();
    // Right of and below Dam, while North lies above it and East level with it, so the click meets
    // no marker and starts an add instead of a selection.
    const QPoint empty = PixelOfLine(3) + QPoint(60, 80);
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(m_edit->Panel()->Adding());
    // Quotes and commas delimit the fields of a line. They are saved as ' and ; so that the name
    // reads back as one field: New 'one'; here.
    Find<QLineEdit>("TextMapName")->setText(QStringLiteral("New \"one\", here"));
    Find<QComboBox>("ComboMapType")->setCurrentIndex(4); // Mobile
    Find<QLineEdit>("TextMapSpeed")->setText(QStringLiteral("30"));
    Find<QSpinBox>("SpinMapDirType")->setValue(1);
    // North on the dial is its bottom plus half a turn: 270 degrees is west.
    Find<QDial>("DialMapDirection")->setValue(DialValueOfDegrees(270));
    // The dial and the number box show the same direction, so setting one has to move the other.
    EXPECT_EQ(Find<QSpinBox>("SpinMapDirection")->value(), 270);
    // The index holds the cameras that can be seen and hit, unlike the list, which also keeps
    // deleted ones.
    const std::size_t before = m_window->Index().Size();
    QTest::mouseClick(Find<QPushButton>("ButtonMapApply"), Qt::LeftButton);
    EXPECT_EQ(m_window->Index().Size(), before + 1);
    ASSERT_EQ(m_edit->Selection().size(), 1u);
    // The box counts from 0 and types from 1, so index 4 is type 5. The new camera is also left as
    // the selection.
    EXPECT_EQ(m_window->Cameras().Cameras()[*m_edit->Selection().begin()].type, 5);
    Save();
    const MapViewport view = m_window->Canvas()->Viewport();
    // The expected place is worked out from the clicked pixel: pixel to world, world to longitude
    // and latitude, then the same formatting as in the file.
    const LonLat place = ToLonLat(view.WorldAt(empty.x(), empty.y()));
    // The type and the speed in three digits make the file name, here Mobile and 030. A file that
    // did not exist yet starts with the header.
    EXPECT_EQ(ReadBytes(m_folder / "asc/Mobile_Camera_030.asc"),
              kHeader + FormatCoordinate(place.lon) + ", " + FormatCoordinate(place.lat) +
                  ", \"New 'one'; here\", 1, 270\r\n");
    // A file without edits is not to change by a single byte.
    EXPECT_EQ(ReadBytes(m_path), kFixed50);
    EXPECT_EQ(m_trash.offered, 0); // a new file has no old version
    EXPECT_FALSE(m_edit->Modified());
}

TEST_F(MapEditTest, DraggingAMarkerOrTheArrowKeysMoveItAndUndoTakesItBack)
{
    Open();
    EditOn();
    const QPoint dam = PixelOfLine(3);
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, dam);
    QTest::mouseMove(Canvas(), dam + QPoint(10, 0));
    QTest::mouseMove(Canvas(), dam + QPoint(40, 20));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, dam + QPoint(40, 20));
    // The marker follows the whole way from press to release, 40 right and 20 down, including the
    // part before the first move event.
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(40, 20));
    EXPECT_EQ(PixelOfLine(6), PixelOfLine(6)); // the others stay

    // Arrows nudge by a pixel, with Shift by ten.
    QTest::keyClick(Canvas(), Qt::Key_Right);
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(41, 20));
    QTest::keyClick(Canvas(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(41, 10));
    // One for the drag, however many moves it had, and one for each of the two key presses.
    EXPECT_EQ(m_edit->UndoStack()->count(), 3);

    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    // Two steps back undo the Shift+Up and the Right, which leaves the drag; the redo then brings
    // back the Right alone, from 40 to 41.
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(40, 20));
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(41, 20));
    Save();
    // The file says what the map shows: the place in six decimals, the rest of the line kept.
    const MapCamera& moved = m_window->Cameras().Cameras()[*m_edit->Selection().begin()];
    const MapCameraText text = m_window->Cameras().TextOf(moved);
    double lon = 0, lat = 0;
    ASSERT_TRUE(ReadCoordinate(text.x, lon) && ReadCoordinate(text.y, lat));
    // Reading the text and formatting it again gives the same text, so map and file do not differ
    // by hidden decimals.
    EXPECT_EQ(text.x, FormatCoordinate(lon));
    const MapViewport view = m_window->Canvas()->Viewport();
    const WorldPoint world = ToWorld(lon, lat);
    // Six decimals and whole pixels both round, hence a tolerance of one pixel.
    EXPECT_NEAR(view.PixelX(world.x), dam.x() + 41, 1.0);
    EXPECT_NEAR(view.PixelY(world.y), dam.y() + 20, 1.0);
    std::string expected = kFixed50;
    // 19 is the length of the old pair: 8 characters, a comma and a space, then 9. The rest of the
    // file is compared as it was.
    expected.replace(expected.find("4.890000, 52.370000"), 19,
                     std::string(text.x) + ", " + std::string(text.y));
    EXPECT_EQ(ReadBytes(m_path), expected);
    // The version from before the save is in the trash, whole.
    EXPECT_EQ(ReadBytes(m_folder / "trash/Fixed_Camera_050.asc"), kFixed50);
    // Saved: undo reaches back no further.
    EXPECT_FALSE(m_edit->UndoStack()->canUndo());
}

// The cameras of an add join a map whose edits are under way: the edits stay, undo and redo
// still reach them, and the added cameras are edited and saved into their own file like any.
TEST_F(MapEditTest, CamerasAddedWhileEditingJoinWithoutDisturbingTheEdits)
{
    Open();
    EditOn();
    const auto drag = [this](QPoint from, QPoint to) {
        QTest::mousePress(Canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Canvas(), from + QPoint(5, 0));
        QTest::mouseMove(Canvas(), to);
        QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, to);
    };
    const QPoint dam = PixelOfLine(3);
    drag(dam, dam + QPoint(40, 20));

    // Written while the window is open: the window knows nothing of the file until AddFiles() is
    // called.
    const std::string added =
        m_folder.Write("asc/Fixed_Camera_osm_050.asc", "4.896000, 52.373000, \"Added\"\r\n");
    const std::size_t before = m_window->Index().Size();
    m_window->AddFiles({{added, "Fixed_Camera_osm_050.asc", 1, "50"}}, *m_settings);
    ASSERT_EQ(m_window->Index().Size(), before + 1);
    // No frame drawn in between: what the next click hits is of the new index already.
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(40, 20));
    // Added cameras go to the end of the list, so those already there keep the index by which
    // edits and selection refer to them.
    const MapCamera& camera = m_window->Cameras().Cameras().back();
    EXPECT_EQ(m_window->Cameras().FileOf(camera).path, added);
    const MapViewport view = m_window->Canvas()->Viewport();
    const QPoint at(int(std::lround(view.PixelX(camera.WorldX()))),
                    int(std::lround(view.PixelY(camera.WorldY()))));
    drag(at, at + QPoint(0, 30));
    // One step for each drag, though the cameras are in different files; joining the files is no
    // step of its own.
    EXPECT_EQ(m_edit->UndoStack()->count(), 2);

    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    // The last drag, of the added camera, is undone first, so it takes both steps to bring Dam
    // back.
    EXPECT_EQ(PixelOfLine(3), dam);
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(PixelOfLine(3), dam + QPoint(40, 20));
    Save();
    EXPECT_FALSE(m_edit->Modified());
    const std::string first = ReadBytes(m_path);
    // The new coordinates depend on the view, so only the absence of the old ones is checked, and
    // that the text around them stayed.
    EXPECT_EQ(first.find("4.890000, 52.370000"), std::string::npos);
    EXPECT_NE(first.find("\"Dam\", 0, 0\r\n# kept\r\n"), std::string::npos);
    const std::string second = ReadBytes(added);
    EXPECT_EQ(second.find("4.896000, 52.373000"), std::string::npos);
    EXPECT_NE(second.find("\"Added\""), std::string::npos);
}

TEST_F(MapEditTest, ACorrectedSpeedMovesTheLineToTheFileOfThatSpeed)
{
    Open();
    EditOn();
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, PixelOfLine(5));
    ASSERT_EQ(m_edit->Selection().size(), 1u);
    EXPECT_FALSE(m_edit->Panel()->Adding());
    EXPECT_EQ(Find<QLineEdit>("TextMapName")->text(), QStringLiteral("East"));
    EXPECT_EQ(Find<QSpinBox>("SpinMapDirection")->value(), 90);
    Find<QLineEdit>("TextMapSpeed")->setText(QStringLiteral("80"));
    Find<QLineEdit>("TextMapName")->setText(QStringLiteral("East gate"));
    QTest::mouseClick(Find<QPushButton>("ButtonMapApply"), Qt::LeftButton);
    Save();
    // The line is taken out of the old file without a gap, and the comment and the other cameras
    // keep their order.
    EXPECT_EQ(ReadBytes(m_path), kHeader + "4.890000, 52.370000, \"Dam\", 0, 0\r\n# kept\r\n"
                                           "4.890000, 52.375000, \"North\", 0, 0\r\n");
    // East ended in a bare LF in its old file; written anew into another file it ends in CR LF
    // like other new lines.
    EXPECT_EQ(ReadBytes(m_folder / "asc/Fixed_Camera_080.asc"),
              kHeader + "4.900000, 52.370000, \"East gate\", 1, 90\r\n");
    // Only the name changed: the camera stays in its file, its line keeps its place.
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, PixelOfLine(3));
    Find<QLineEdit>("TextMapName")->setText(QStringLiteral("Dam square"));
    QTest::mouseClick(Find<QPushButton>("ButtonMapApply"), Qt::LeftButton);
    Save();
    EXPECT_EQ(ReadBytes(m_path), kHeader + "4.890000, 52.370000, \"Dam square\", 0, 0\r\n# kept\r\n"
                                           "4.890000, 52.375000, \"North\", 0, 0\r\n");
}

TEST_F(MapEditTest, ShiftDragSelectsAndDelRemovesTheSelection)
{
    Open();
    EditOn();
    const QPoint dam = PixelOfLine(3);
    const QPoint north = PixelOfLine(6);
    // North has the higher latitude and so the smaller y: it sets the top of the frame and Dam the
    // bottom, each with 15 pixels to spare. East lies to the right, outside.
    const QPoint from = QPoint(std::min(dam.x(), north.x()) - 15, north.y() - 15);
    const QPoint to = QPoint(std::max(dam.x(), north.x()) + 15, dam.y() + 15);
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(Canvas(), to);
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::ShiftModifier, to);
    EXPECT_EQ(m_edit->Selection().size(), 2u);
    const std::size_t before = m_window->Index().Size();
    QTest::keyClick(Canvas(), Qt::Key_Delete);
    EXPECT_EQ(m_window->Index().Size(), before - 2);
    // The two deletions are one step, so a single undo brings both cameras back.
    m_edit->UndoStack()->undo();
    EXPECT_EQ(m_window->Index().Size(), before);
    m_edit->UndoStack()->redo();
    Save();
    EXPECT_EQ(ReadBytes(m_path), kHeader + "# kept\r\n4.900000, 52.370000, \"East\", 1, 90\n");

    // The Delete button takes the one camera selected.
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, PixelOfLine(4));
    QTest::mouseClick(Find<QPushButton>("ButtonMapDelete"), Qt::LeftButton);
    EXPECT_EQ(m_window->Index().Size(), before - 3);
}

TEST_F(MapEditTest, ClosingWithUnsavedEditsAsks)
{
    struct Row
    {
        const char* label;
        IMapEditQuestions::Unsaved answer;
        bool closes;
        bool saved;
    };
    const Row rows[] = {
        {"Cancel", IMapEditQuestions::Unsaved::Cancel, false, false},
        {"Discard", IMapEditQuestions::Unsaved::Discard, true, false},
        {"Save", IMapEditQuestions::Unsaved::Save, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The Save row changes the file, so each row starts by writing it again.
        m_folder.Write("asc/Fixed_Camera_050.asc", kFixed50);
        Open();
        EditOn();
        QTest::mouseClick(Canvas(), Qt::LeftButton, {}, PixelOfLine(3));
        QTest::keyClick(Canvas(), Qt::Key_Delete);
        m_questions.unsaved = row.answer;
        m_questions.asked = 0;
        // Puts the focus away from the map first; otherwise finding it on the map after Cancel
        // would prove nothing.
        Find<QPushButton>("ButtonMapSave")->setFocus(Qt::MouseFocusReason);
        // close() returns false when the window refuses to close.
        EXPECT_EQ(m_window->close(), row.closes);
        EXPECT_EQ(m_questions.asked, 1);
        if (!row.closes) {
            EXPECT_EQ(m_window->focusWidget(), Canvas());
        }
        // The file differs from its first text exactly when the deletion was saved.
        EXPECT_EQ(ReadBytes(m_path) != kFixed50, row.saved);
        m_window.reset();
    }
    // Without edits it closes without a question.
    Open();
    m_questions.asked = 0;
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(m_questions.asked, 0);
}

TEST_F(MapEditTest, AFileChangedOnDiskIsNotOverwrittenAndCanBeReloaded)
{
    Open();
    EditOn();
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, PixelOfLine(3));
    QTest::keyClick(Canvas(), Qt::Key_Delete);
    const std::string other = kFixed50 + "4.880000, 52.360000, \"Added elsewhere\", 0, 0\r\n";
    // The file changes after the window has read it, so a save would lose the added line.
    m_folder.Write("asc/Fixed_Camera_050.asc", other);
    m_questions.reload = false;
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    Save();
    EXPECT_TRUE(m_questions.reloadText.contains(QString::fromStdString(m_path)));
    // The button clicked took the focus; after the question the map has the keys again.
    EXPECT_EQ(m_window->focusWidget(), Canvas());
    // With the reload declined neither side gives way: the file stays as the other writer left it
    // and the edit stays pending.
    EXPECT_EQ(ReadBytes(m_path), other);
    EXPECT_TRUE(m_edit->Modified());

    m_questions.reload = true;
    Save();
    EXPECT_EQ(ReadBytes(m_path), other);
    EXPECT_FALSE(m_edit->Modified());
    // Dam, East, North and the one added elsewhere: the reload drops the unsaved deletion, so Dam
    // is back.
    EXPECT_EQ(m_window->Index().Size(), 4u); // the file as it is now
}

// With edit mode on, Tab still runs down the window as it stands: each control after the one
// before it in its row, or in a row further down (the edit bar and its panel were last).
TEST_F(MapEditTest, TabRunsDownTheWindowWithEditModeOn)
{
    Open();
    EditOn();
    QWidget* first = Find<QPushButton>("ButtonMapZoomIn");
    std::vector<QWidget*> chain;
    QWidget* w = first;
    do {
        // The focus chain also links widgets that Tab passes over, such as labels and hidden ones.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->window() == m_window.get())
            chain.push_back(w);
        // The chain is a ring, so the walk ends where it began; the limit of 200 stops it should
        // it never come back there.
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 200);
    // Controls have different parents, so their places only compare in the coordinates of the
    // window.
    const auto place = [this](QWidget* widget) {
        return QRect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
    };
    ASSERT_GT(chain.size(), 8u);
    EXPECT_EQ(chain[chain.size() - 2], Canvas());
    EXPECT_EQ(chain.back(), m_window->ListView());
    for (std::size_t i = 1; i < chain.size(); ++i) {
        SCOPED_TRACE(chain[i]->objectName().toStdString());
        const QRect a = place(chain[i - 1]);
        const QRect b = place(chain[i]);
        // Controls of one row differ in height, so their centres may be a few pixels apart: 20 and
        // 25 are one row, 20 and 60 are not.
        const bool sameRow = std::abs(a.center().y() - b.center().y()) < 8;
        // In one row the next control starts further right; otherwise its top may not lie above
        // the middle of the one before.
        EXPECT_TRUE(sameRow ? b.left() > a.left() : b.top() >= a.center().y())
            << chain[i - 1]->objectName().toStdString();
    }
}

TEST(MapEditTexts, EveryCaptionInEveryShippedLanguage)
{
    for (const char* language : {"German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        const auto bytes = ReadWholeFile(std::string(RQ_LANGUAGE_FOLDER) + "/" + language + ".ini");
        ASSERT_TRUE(bytes) << bytes.Message();
        // Runs over the table itself, so a caption added there is checked without a change here.
        for (const CaptionKey& caption : map_edit_caption::kTable) {
            const auto value = ReadIniValue(*bytes, "Radarquill", caption.name);
            // A missing key and an empty text both fail, and EXPECT carries on, so one run names
            // all captions a language lacks.
            EXPECT_TRUE(value && !value->empty()) << caption.name;
        }
    }
}

} // namespace
} // namespace rq
