// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/import/frmImport.h"

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "platform/FreedesktopTrash.h"
#include "platform/InterruptSignals.h"
#include "support/AccessibleNames.h"
#include "support/TempFolder.h"
#include "ui/common/UiText.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace rq::test {
namespace {

// Tests the import window on a temporary program folder, from opening through a run to closing.
// The fixture prepares the application state and an empty camera folder; a test writes its source
// files, calls Open, clicks controls by their object names and lets StartAndWait process events
// until the run has ended. Files have to be on disk before Open, because the counts are checked as
// the window first shows them. The checks then compare labels, the status picture, the buttons and
// the files left on disk. Subclasses of the window let a test act in the middle of a run or record
// what was shown.
const char* const kPictures[] = {"PictureNoDelete", "PictureDelete", "PictureFinished",
                                 "PictureIncomplete"};

// A text source of n valid cameras of type 1 at speed 50.
std::string ValidCameraLines(int n)
{
    std::string text = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
    for (int i = 0; i < n; ++i)
        text += "1.0" + std::to_string(i) + ",2.0,1,50,0,0\r\n";
    return text;
}

// Long enough for any run of these tests; only a broken window waits this long.
constexpr int kPatienceMs = 20000;

// An import window that lets a test act while the run goes on, at the moments the window
// shows the camera count. With holdAtFirstCount the run waits at its first count until the
// window has shown it, so that what the test does then happens at that point of the run.
class HookedImportWindow : public frmImport
{
public:
    using frmImport::frmImport;
    // Called after the label has been updated, so the hook sees the window as the user does at
    // that count.
    std::function<void(std::int32_t)> onCameraCount;
    // Set it before Start: the run reads it without any locking.
    bool holdAtFirstCount = false;

    void ShowCameraCount(std::int32_t camerasRead) override
    {
        frmImport::ShowCameraCount(camerasRead);
        if (onCameraCount)
            onCameraCount(camerasRead);
        // A promise may be fulfilled only once, so the exchange lets just the first count through.
        // This comes after the hook, so whatever the hook does, such as a cancel, is in place
        // before the held run goes on.
        if (!m_shown.exchange(true))
            m_firstShown.set_value();
    }

protected:
    void CameraCountReported(std::int32_t) override
    {
        // Runs on the side of the run, not of the window; waiting on the window's own thread would
        // block the very call that ends the wait. The exchange keeps later counts from waiting and
        // from calling get_future twice, which would throw. The time limit lets the run go on even
        // if the count is never shown.
        if (holdAtFirstCount && !m_held.exchange(true))
            m_firstShown.get_future().wait_for(std::chrono::milliseconds(kPatienceMs));
    }

private:
    std::atomic<bool> m_shown = false;
    std::atomic<bool> m_held = false;
    // Carries the one signal from ShowCameraCount to the run waiting in CameraCountReported.
    std::promise<void> m_firstShown;
};

// Clicks Start and waits for the run to end, as a user watching the window would.
void StartAndWait(frmImport& window)
{
    auto* start = window.findChild<QAbstractButton*>(QStringLiteral("ButtonStart"));
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, start->rect().center());
    // qWaitFor processes events while it waits, so the window can refresh and the hooks can run.
    // It returns as soon as the run has ended.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.RunInProgress(); }, kPatienceMs));
}

// An import window on a temporary program folder in normal mode, English captions.
class ImportWindow : public ::testing::Test
{
protected:
    ImportWindow()
    {
        state.programFolder = folder.Path();
        state.dataFolder = folder.Path();
        // Only the camera folder is made. The import folders are missing until a test writes into
        // them, which is a case of its own below.
        folder.MakeFolder("asc");
    }

    HookedImportWindow& Open()
    {
        // A second Open builds the new window first and then destroys the old one. The callback
        // counts how often the window asks for the lists to be cleared, and trash is passed as it
        // stands now, so a subclass must set it before Open.
        m_window = std::make_unique<HookedImportWindow>(
            state, names, nullptr, [this] { ++listClears; }, trash);
        m_window->show();
        m_window->activateWindow();
        // Without an active window there is no focus widget, and the focus checks in the tests
        // would fail.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }

    template <typename T = QWidget> T* Child(const char* name) const
    {
        // A child with the right name but another type also gives null, so T must be the control's
        // class or one of its bases.
        auto* child = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* label) const { return Child<QLabel>(label)->text(); }
    void Click(const char* name) const
    {
        auto* button = Child<QAbstractButton>(name);
        // Sends press and release to the middle of the button, so a control that is locked or
        // disabled is tested against a real click.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    bool Enabled(const char* name) const { return Child(name)->isEnabled(); }
    // The one status picture shown, or a list of them when the rule is broken.
    QString VisiblePicture() const
    {
        // Asks isHidden rather than isVisible, so the answer depends on the picture's own state
        // and not on whether the window is on screen.
        QStringList shown;
        for (const char* name : kPictures) {
            if (!Child(name)->isHidden())
                shown << QString::fromLatin1(name);
        }
        // One name is the normal result. Two pictures give a text such as
        // "PictureDelete,PictureFinished" and none gives an empty one, so a comparison with a
        // single name fails and shows what was there.
        return shown.join(QStringLiteral(","));
    }
    bool TargetCountIsRed() const
    {
        return Child<QLabel>("LabelTargetFiles")->palette().color(QPalette::WindowText) ==
               QColor(255, 0, 0);
    }
    // The state after a run however it ended: finished, incomplete, cancelled or unable to empty
    // the target. Call it after StartAndWait, while the window is still active.
    void ExpectDoneButtons() const
    {
        EXPECT_FALSE(Enabled("ButtonStart"));
        EXPECT_FALSE(Enabled("ButtonCancel"));
        EXPECT_TRUE(Enabled("ButtonFinish"));
        EXPECT_EQ(QApplication::focusWidget(), Child("ButtonFinish"));
    }

    TempFolder folder;
    AppState state;
    cNamesClass names;
    int listClears = 0;
    // Null in this fixture, where the target files are simply gone after a run;
    // ImportWindowWithTrash points it to a real trash.
    ITrash* trash = nullptr;
    // Declared last and so destroyed first, before the names, the state and the folder it was
    // opened with.
    std::unique_ptr<HookedImportWindow> m_window;
};

struct OpeningCase
{
    const char* name;
    int cameraFiles;
    const char* targetCount;
    const char* picture;
};
// GoogleTest finds this overload by the argument's namespace and prints the row's name in place of
// its raw bytes.
void PrintTo(const OpeningCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImportWindowOpening : public ImportWindow, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(ImportWindowOpening, CountsFoldersAndShowsOnePicture)
{
    const OpeningCase& row = GetParam();
    // The upper-case extension checks that the *.asc pattern ignores case; twelve such files must
    // give "12 File(s)".
    for (int i = 0; i < row.cameraFiles; ++i)
        folder.Write("asc/camera" + std::to_string(i) + ".ASC", "");
    // Never counted: another extension on either side.
    folder.Write("asc/notes.txt", "");
    // Three of these four count: a.ov2, b.OV2 and c.ov2.
    folder.Write("import/ov2/a.ov2", "");
    folder.Write("import/ov2/b.OV2", "");
    folder.Write("import/ov2/c.ov2", "");
    folder.Write("import/ov2/readme.txt", "");
    Open();

    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Import Files"));
    EXPECT_EQ(m_window->size(), QSize(529, 366));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(m_window->minimumSize(), m_window->maximumSize());
    EXPECT_EQ(Text("LabelSourceName"), QStringLiteral("Source Folder"));
    EXPECT_EQ(Text("LabelTargetName"), QStringLiteral("Target Folder"));
    EXPECT_EQ(Text("LabelSourceFolder"), QStringLiteral("./import/ov2/*.ov2"));
    EXPECT_EQ(Text("LabelTargetFolder"), QStringLiteral("./asc/*.asc"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("3 File(s)"));
    EXPECT_EQ(Text("LabelTargetFiles"), QString::fromLatin1(row.targetCount));
    EXPECT_FALSE(TargetCountIsRed());
    EXPECT_EQ(VisiblePicture(), QString::fromLatin1(row.picture));
    EXPECT_EQ(Text("LabelAddedRecords"), QString());
    EXPECT_EQ(Child<QCheckBox>("CheckDelete")->text(),
              QStringLiteral("Delete any existing files in target folder, then ..."));
    EXPECT_TRUE(Child<QCheckBox>("CheckDelete")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("OptionSource1")->isChecked());
    EXPECT_TRUE(Enabled("ButtonStart"));
    EXPECT_TRUE(Enabled("ButtonCancel"));
    EXPECT_FALSE(Enabled("ButtonFinish"));
    // Start empties the camera folder: Enter must not reach it.
    EXPECT_EQ(QApplication::focusWidget(), Child("ButtonCancel"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ImportWindow, ImportWindowOpening, ::testing::Values(
    OpeningCase{"TwelveCameraFiles", 12, "12 File(s)", "PictureDelete"},
    OpeningCase{"NoCameraFiles",      0, "0 File(s)",  "PictureNoDelete"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ImportWindow, ControlsSitWhereTheLayoutPutsThemInTabOrder)
{
    Open();
    struct Place
    {
        const char* name;
        QRect rect;
    };
    // Window coordinates, whichever frame holds the control.
    const Place places[] = {
        {"FrameSelections", {8, 16, 513, 145}},    {"LabelSourceName", {32, 56, 161, 17}},
        {"LabelTargetName", {336, 56, 161, 17}},   {"LabelSourceFolder", {48, 80, 129, 17}},
        {"LabelTargetFolder", {352, 80, 129, 17}}, {"LabelSourceFiles", {32, 112, 161, 17}},
        {"LabelTargetFiles", {336, 112, 161, 17}}, {"PictureDelete", {216, 48, 97, 89}},
        {"PictureIncomplete", {216, 48, 97, 89}},  {"LabelAddedRecords", {176, 140, 177, 17}},
        {"FrameActions", {8, 176, 513, 133}},      {"CheckDelete", {24, 200, 481, 28}},
        {"OptionSource1", {24, 232, 481, 28}},     {"OptionSource2", {24, 264, 481, 28}},
        {"ButtonStart", {72, 324, 113, 25}},       {"ButtonCancel", {208, 324, 113, 25}},
        {"ButtonFinish", {344, 324, 113, 25}},
    };
    for (const Place& place : places) {
        QWidget* widget = Child(place.name);
        // mapTo adds up the offsets of the parents in between. CheckDelete sits at (16, 24) in
        // FrameActions, which is at (8, 176), and so comes out at (24, 200).
        const QRect inWindow(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
        EXPECT_EQ(inWindow, place.rect) << place.name;
    }
    EXPECT_EQ(Child("CheckDelete")->parentWidget(), Child("FrameActions"));
    // The option lies within the rectangle of FrameActions but is a child of the window, so its
    // own position is already in window coordinates.
    EXPECT_EQ(Child("OptionSource1")->parentWidget(), m_window.get());

    // The buttons are enabled only before the run; the Finish button is skipped while disabled.
    // Top to bottom, left to right.
    const char* const order[] = {"ButtonCancel", "CheckDelete", "OptionSource1", "ButtonStart",
                                 "ButtonCancel"};
    // Each step checks the focus and then presses Tab. The last entry is the first one again,
    // which proves that the round closes after four stops; the unchecked OptionSource2 is not one
    // of them.
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), Child(name)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(ImportWindow, TitleBarHasOnlyCloseAndEveryControlIsNamed)
{
    folder.Write("asc/old.asc", "");
    Open();
    const Qt::WindowFlags flags = m_window->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // False only if neither of the two bits is set.
    EXPECT_FALSE(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Compared with an empty list rather than by its size, so a failure prints the names of the
    // controls.
    EXPECT_EQ(ControlsWithoutAccessibleName(m_window.get()), QStringList());
    for (const char* picture : kPictures)
        EXPECT_FALSE(Child(picture)->toolTip().isEmpty()) << picture;
    EXPECT_EQ(Child("PictureDelete")->toolTip(),
              QStringLiteral("The camera files of the target folder will be moved to the trash"));
}

TEST_F(ImportWindow, SwitchingTheSourceRecountsAndTheCheckBoxStaysSet)
{
    folder.Write("import/ov2/a.ov2", "");
    folder.Write("import/txt/a.txt", "");
    folder.Write("import/txt/b.TXT", "");
    // Its last extension is .bak, so only a.txt and b.TXT make up the 2 files expected below.
    folder.Write("import/txt/c.txt.bak", "");
    Open();
    Click("OptionSource2");
    EXPECT_EQ(m_window->SourceKind(), 2);
    EXPECT_EQ(Text("LabelSourceFolder"), QStringLiteral("./import/txt/*.txt"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("2 File(s)"));
    Click("OptionSource1");
    EXPECT_EQ(Text("LabelSourceFolder"), QStringLiteral("./import/ov2/*.ov2"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("1 File(s)"));

    auto* check = Child<QCheckBox>("CheckDelete");
    // The box looks like a choice but cannot be cleared, neither by the mouse here nor by the
    // Space key below.
    Click("CheckDelete");
    EXPECT_TRUE(check->isChecked());
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_TRUE(check->isChecked());
}

TEST_F(ImportWindow, StartWithAnEmptyTargetAndNoSourceFolderFinishes)
{
    Open();
    StartAndWait(*m_window);
    // True although there was no file to remove: emptying the folder succeeded, and that is what
    // counts.
    EXPECT_TRUE(m_window->FilesModified());
    EXPECT_EQ(listClears, 1);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("0 File(s)"));
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("0 File(s)"));
    EXPECT_FALSE(TargetCountIsRed());
    ExpectDoneButtons();
    // A missing source folder is treated as one with no files, not as an error.
    EXPECT_EQ(Text("LabelImportSummary"), QStringLiteral("0 of 0 files read."));
    // The source cannot change after Start.
    Click("OptionSource2");
    EXPECT_TRUE(Child<QRadioButton>("OptionSource1")->isChecked());
    EXPECT_EQ(m_window->SourceKind(), 1);
    EXPECT_TRUE(m_window->isVisible());
    Click("ButtonFinish");
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(ImportWindow, StartWithoutTargetFolderChangesOnlyTheButtons)
{
    // remove deletes a folder only when it is empty, which asc still is here.
    std::filesystem::remove(folder / "asc");
    folder.Write("import/ov2/a.ov2", "");
    Open();
    StartAndWait(*m_window);
    // The run stops at the emptying step, so the lists are not cleared, the source file is not
    // read and the folder is not made anew.
    EXPECT_FALSE(m_window->FilesModified());
    EXPECT_EQ(listClears, 0);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureNoDelete"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("1 File(s)"));
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("0 File(s)"));
    EXPECT_FALSE(std::filesystem::exists(folder / "asc"));
    ExpectDoneButtons();
    EXPECT_EQ(Text("LabelImportSummary"),
              QStringLiteral("Nothing was imported: the camera folder could not be emptied."));
}

TEST_F(ImportWindow, OvTwoImportShowsNoCameraCountAndDeletesEveryTargetFile)
{
    folder.Write("asc/old.asc", "");
    folder.Write("asc/notes.txt", "");
    // One point record: type 2, length 13 + 4, x 100000, y -200000, "Cam" and its zero byte.
    const std::string point("\x02\x11\x00\x00\x00\xa0\x86\x01\x00\xc0\xf2\xfc\xff"
                            "Cam\0",
                            17);
    folder.Write("import/ov2/points.ov2", point);
    Open();
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureDelete"));
    StartAndWait(*m_window);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    // The one file is points.asc, named after its source; both earlier files are gone.
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("1 File(s)"));
    EXPECT_EQ(Text("LabelAddedRecords"), QString());
    // The target count covers only *.asc, but emptying the folder takes files with other
    // extensions too.
    EXPECT_FALSE(std::filesystem::exists(folder / "asc/notes.txt"));
    // The stored whole numbers are hundred-thousandths of a degree: 100000 is written as 1.00000
    // and -200000 as -2.00000.
    EXPECT_NE(ReadBytes(folder / "asc/points.asc").find("1.00000, -2.00000, \"Cam\"\r\n"),
              std::string::npos);
}

// An OV2 file that cannot be read is said in words, as well as by the picture and the red
// count.
TEST_F(ImportWindow, AnIncompleteOvTwoImportSaysHowManyFilesCouldNotBeRead)
{
    // The length is given because the record contains zero bytes, at which a plain C string would
    // end. It adds up as 1 for the type, 4 for the length, 4 each for x and y, and 4 for the text.
    // The literal is split before "Cam" because C and a are hex digits and would be read as part
    // of \xff.
    const std::string point("\x02\x11\x00\x00\x00\xa0\x86\x01\x00\xc0\xf2\xfc\xff"
                            "Cam\0",
                            17);
    folder.Write("import/ov2/a.ov2", point);
    folder.Write("import/ov2/b.ov2", point);
    // A single byte is too short for a record's type and length, so this file counts as the one
    // that could not be read.
    folder.Write("import/ov2/c.ov2", "\x07");
    Open();
    StartAndWait(*m_window);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureIncomplete"));
    // Only the start is compared, which leaves the rest of the sentence open.
    EXPECT_TRUE(Text("LabelImportSummary")
                    .startsWith(QStringLiteral("2 of 3 files read; 1 could not be read")))
        << Text("LabelImportSummary").toStdString();
}

// Notes what the source count shows at every refresh of a run.
class WatchedImportWindow : public HookedImportWindow
{
public:
    using HookedImportWindow::HookedImportWindow;
    QStringList shown;
    void ShowProgress(const JobProgress& progress) override
    {
        // The base class goes first, so that Note reads the text after this refresh and not the
        // one before it.
        HookedImportWindow::ShowProgress(progress);
        Note();
    }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        HookedImportWindow::UpdateImportStatus(mode);
        Note();
    }

private:
    void Note()
    {
        const QString text = findChild<QLabel*>(QStringLiteral("LabelSourceFiles"))->text();
        // Repeats are dropped, so the list holds the changes of the text in order, however many
        // refreshes came.
        if (shown.isEmpty() || shown.back() != text)
            shown << text;
    }
};

TEST_F(ImportWindow, TheSourceCountShowsHowFarTheRunIsForBothSources)
{
    struct Row
    {
        const char* label;
        const char* option;
        const char* file;
        std::string bytes;
    };
    const std::string point("\x02\x11\x00\x00\x00\xa0\x86\x01\x00\xc0\xf2\xfc\xff"
                            "Cam\0",
                            17);
    for (const Row& row :
         {Row{"OV2", "OptionSource1", "import/ov2/p%1.ov2", point},
          Row{"text", "OptionSource2", "import/txt/t%1.txt", ValidCameraLines(300)}}) {
        SCOPED_TRACE(row.label);
        // %1 becomes the index, giving p0.ov2 to p39.ov2 or t0.txt to t39.txt. The two rows write
        // to different folders, so each source has exactly 40 files.
        for (int i = 0; i < 40; ++i)
            folder.Write(QString::fromLatin1(row.file).arg(i).toStdString(), row.bytes);
        // Built here rather than by Open, which makes only HookedImportWindow. It is made after
        // the files are written, and anew for each row.
        WatchedImportWindow window(state, names);
        window.show();
        window.findChild<QRadioButton*>(QString::fromLatin1(row.option))->click();
        StartAndWait(window);
        // Whatever was shown while it ran counted the same files, and the whole count is back.
        for (const QString& text : window.shown)
            EXPECT_TRUE(text == QStringLiteral("40 File(s)") ||
                        text.endsWith(QStringLiteral(" of 40 File(s)")))
                << text.toStdString();
        // Refreshes depend on timing, so no particular step such as "7 of 40 File(s)" can be
        // demanded above. The final text does not depend on it and must match exactly.
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelSourceFiles"))->text(),
                  QStringLiteral("40 File(s)"));
    }
}

TEST_F(ImportWindow, HowFarTheRunIsShowsAtTheNextRefreshInTheChosenLanguage)
{
    folder.Write("lang/German.ini", "[Radarquill]\r\nLabelCountOf=von\r\n"
                                    "LabelNumberOfFiles=Datei\r\n");
    // The language is set up before Open, so the window has the German names from the start. The
    // two captions in the file replace "of" and "File"; the "(s)" stays.
    names.SetPath(folder / "lang/");
    names.SetSection("Radarquill");
    names.SetLanguage("German");
    names.SetEnabled(true);
    for (int i = 0; i < 5; ++i)
        folder.Write("import/ov2/p" + std::to_string(i) + ".ov2", "");
    Open();
    // Reports three finished files by hand, without a run, so the count is exactly 3 of 5 and does
    // not depend on speed.
    for (int i = 0; i < 3; ++i)
        m_window->SourceFileDone();
    QTest::qWait(40); // a refresh comes at most about 30 times a second
    m_window->UpdateImportStatus(ImportStatusMode::Refresh);
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("3 von 5 Datei(s)"));
    // Ready ends the progress display: the three finished files no longer show, only the whole
    // count.
    m_window->UpdateImportStatus(ImportStatusMode::Ready);
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("5 Datei(s)"));
}

TEST_F(ImportWindow, TextImportWithABadTypeLineEndsIncompleteWithARedCount)
{
    folder.Write("asc/old.asc", "");
    // After the header come four cameras. Type 1 at 50, type 5 at 30 and type 1 at 80 give one
    // file each; the line of type 7 is passed over. That makes 3 cameras, 3 files and 1 line in
    // the report.
    folder.Write("import/txt/a.txt",
                 CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.0,2.0,1,50,0,0",
                            "1.5,2.5,7,50,0,0", "3.0,4.0,5,30", "5.0,6.0,1,80,1,90"}));
    Open();
    Click("OptionSource2");
    StartAndWait(*m_window);
    EXPECT_TRUE(m_window->FilesModified());
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureIncomplete"));
    EXPECT_TRUE(TargetCountIsRed());
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("3 File(s)"));
    // The one source file was read despite its bad line, so it still counts as read in the summary
    // below.
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("1 File(s)"));
    EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("3 Camera(s)"));
    EXPECT_FALSE(std::filesystem::exists(folder / "asc/old.asc"));
    for (const char* written :
         {"asc/Fixed_Camera_050.asc", "asc/Fixed_Camera_080.asc", "asc/Mobile_Camera_030.asc"})
        EXPECT_TRUE(std::filesystem::exists(folder / written)) << written;
    ExpectDoneButtons();
    Click("OptionSource1");
    EXPECT_TRUE(Child<QRadioButton>("OptionSource2")->isChecked());
    // In words, under the buttons, the window grown to show them.
    EXPECT_EQ(Text("LabelImportSummary"),
              QString::fromUtf8("1 of 1 files read, 3 Camera(s); lines passed over: 1 "
                                "\u2014 see Details\u2026"));
    const QWidget* summary = Child("LabelImportSummary");
    EXPECT_TRUE(summary->isVisible());
    EXPECT_TRUE(m_window->rect().contains(summary->geometry()));
    // Must lie below the button row, so the added text does not cover a button.
    EXPECT_GT(summary->geometry().top(), Child("ButtonStart")->geometry().bottom());
    // The folder patterns are relative; their tooltips give the whole paths.
    EXPECT_EQ(Child("LabelSourceFolder")->toolTip(), PathToQString(folder / "import/txt/*.txt"));
    EXPECT_EQ(Child("LabelTargetFolder")->toolTip(), PathToQString(folder / "asc/*.asc"));
    // The line of type 7 is in the report that Details opens.
    EXPECT_TRUE(Child("ButtonDetails")->isEnabled());
    // Stays at -1 if no report opens, which tells that failure from a report without rows.
    int rows = -1;
    QString reason;
    // Queued before the click, since the click does not return while the report is open. The
    // function looks among the top-level windows for the visible one with the table, reads it and
    // closes it, which lets Click come back.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* table = top->findChild<QTableView*>(QStringLiteral("TableReport"));
                table && top->isVisible()) {
                rows = table->model()->rowCount();
                reason = table->model()->index(0, 2).data().toString();
                top->close();
            }
        }
    });
    Click("ButtonDetails");
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(reason, QStringLiteral("type 7"));
}

TEST_F(ImportWindow, ALargeTextImportShowsItsRunningCameraCount)
{
    folder.Write("import/txt/a.txt", ValidCameraLines(1200));
    HookedImportWindow& window = Open();
    std::vector<std::int32_t> shown;
    window.onCameraCount = [&](std::int32_t count) { shown.push_back(count); };
    // Makes the first shown count predictable: the run waits at 97 cameras until the window has
    // shown them. Without the hold it could be further on by the first refresh.
    window.holdAtFirstCount = true;
    Click("OptionSource2");
    StartAndWait(*m_window);
    EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("1200 Camera(s)"));
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    // An ASSERT, because front on an empty vector is undefined. Two counts or more show that the
    // number moved during the run.
    ASSERT_GE(shown.size(), 2U);
    EXPECT_EQ(shown.front(), 97);
}

// What the user does while a text import reads its sources, and how the run ends.
struct DuringRunCase
{
    const char* name;
    std::function<void(frmImport&)> act;
    // Whether the action must stop the run; it selects the set of results checked after the run.
    bool cancels;
};
void PrintTo(const DuringRunCase& row, std::ostream* out)
{
    *out << row.name;
}

// The actions in the table of rows are given only the window and not the fixture, so the signal
// handlers are kept in a public static member that they can reach.
class ImportWindowDuringRun : public ImportWindow,
                              public ::testing::WithParamInterface<DuringRunCase>
{
protected:
    // Runs after each row, including those that raised no signal, so that no row starts with
    // handlers or a stop request left from the one before.
    ~ImportWindowDuringRun() override
    {
        // A new object forgets a signal noted during the test.
        stopSignals.reset();
        InterruptSignals forget;
    }

public:
    // The signal handlers the window program installs, for the stop signal row.
    static inline std::optional<InterruptSignals> stopSignals;
};

TEST_P(ImportWindowDuringRun, CancelStopsAtTheNextCheckAndTheWindowStays)
{
    const DuringRunCase& row = GetParam();
    folder.Write("import/txt/a.txt", ValidCameraLines(300));
    folder.Write("import/txt/b.txt", ValidCameraLines(300));
    HookedImportWindow& window = Open();
    // Keeps the run at its first count while the action is carried out. Otherwise 600 short lines
    // could be finished before the cancel arrives.
    window.holdAtFirstCount = true;
    Click("OptionSource2");
    bool acted = false;
    bool runningWhenActed = false;
    // Called at every shown count, but only the first one acts. The checks that follow the run
    // rely on the action having come exactly once, at the 97th camera.
    window.onCameraCount = [&](std::int32_t) {
        if (acted)
            return;
        acted = true;
        // Noted before the action, to prove that it met a run still going on.
        runningWhenActed = window.RunInProgress();
        row.act(window);
        // Neither the choice of source nor the check box moves during the run.
        Click("OptionSource1");
        Click("CheckDelete");
    };
    StartAndWait(*m_window);

    // If no count was ever shown, the action never took place and the checks below would say
    // nothing about it.
    ASSERT_TRUE(acted);
    EXPECT_TRUE(runningWhenActed);
    EXPECT_EQ(window.CancelRequested(), row.cancels);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Child<QRadioButton>("OptionSource2")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("CheckDelete")->isChecked());
    // True for a cancelled run as well, because the target folder is emptied before the sources
    // are read.
    EXPECT_TRUE(window.FilesModified());
    ExpectDoneButtons();
    if (row.cancels) {
        // Stopped at the line after the 97th camera: nothing more read, nothing written.
        EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("97 Camera(s)"));
        EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureIncomplete"));
        EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("0 File(s)"));
    } else {
        // Both files of 300 lines were read. All cameras are of type 1 at speed 50, so they end up
        // in a single target file.
        EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("600 Camera(s)"));
        EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
        EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("1 File(s)"));
    }
    // Only Finish closes the window now.
    QTest::keyClick(&window, Qt::Key_Escape);
    // The same key that does nothing during a run closes the window once the run is over.
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    ImportWindow, ImportWindowDuringRun,
    ::testing::Values(
        DuringRunCase{"CancelButton",
                      [](frmImport& window) {
                          auto* cancel = window.findChild<QPushButton*>("ButtonCancel");
                          QTest::mouseClick(cancel, Qt::LeftButton);
                      },
                      true},
        DuringRunCase{"CloseRequest", [](frmImport& window) { window.close(); }, true},
        // SIGTERM to the window program: the run stops as a cancel does.
        DuringRunCase{"StopSignal",
                      [](frmImport&) {
                          // The handlers must be in place before the signal is raised; by default
                          // SIGTERM would end the test program itself.
                          ImportWindowDuringRun::stopSignals.emplace();
                          std::raise(SIGTERM);
                      },
                      true},
        DuringRunCase{"EscapeDoesNothing",
                      [](frmImport& window) { QTest::keyClick(&window, Qt::Key_Escape); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportWindow, EscapeBeforeTheRunClosesWithoutImporting)
{
    folder.Write("asc/kept.asc", "x");
    Open();
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->FilesModified());
    EXPECT_EQ(ReadBytes(folder / "asc/kept.asc"), "x");
}

TEST_F(ImportWindow, CancelAndTheCloseButtonCloseBeforeTheRun)
{
    Open();
    Click("ButtonCancel");
    EXPECT_FALSE(m_window->isVisible());
    // Replaces the window that Cancel closed, so the close request meets one that has not been
    // used.
    Open();
    EXPECT_TRUE(m_window->close());
    EXPECT_FALSE(m_window->FilesModified());
}

// The key press is handled before keyClick returns, and Start, once clicked, disables itself
// before it hands the run to its thread: a Start never clicked and still enabled is a run that
// never began, now or later, with no event loop run to find out.
TEST_F(ImportWindow, EnterBeforeTheRunNeverStartsIt)
{
    // Serves as a witness: a run would empty the folder and take this file with it.
    folder.Write("asc/kept.asc", "mine");
    for (const char* control : {"ButtonCancel", "ButtonStart", "OptionSource1", "CheckDelete"}) {
        SCOPED_TRACE(control);
        Open();
        // Counts the clicked signal, which a press of the button through the keyboard would also
        // send.
        QSignalSpy startClicked(Child<QPushButton>("ButtonStart"), &QPushButton::clicked);
        Child(control)->setFocus(Qt::TabFocusReason);
        // Sent to the focused control itself. Whether Enter closes the window is not checked, only
        // that nothing was started.
        QTest::keyClick(Child(control), Qt::Key_Return);
        EXPECT_EQ(startClicked.count(), 0);
        EXPECT_TRUE(Enabled("ButtonStart"));
        EXPECT_FALSE(m_window->RunInProgress());
        EXPECT_EQ(ReadBytes(folder / "asc/kept.asc"), "mine");
        EXPECT_FALSE(m_window->FilesModified());
        // Each control gets a window of its own, so what Enter did to one does not carry over to
        // the next.
        m_window.reset();
    }
}

// The user's own trash, in a temporary data home, so the test touches no real one.
class ImportWindowWithTrash : public ImportWindow
{
protected:
    ImportWindowWithTrash() : m_savedDataHome(qgetenv("XDG_DATA_HOME"))
    {
        // The old value was saved in the initialiser, before this line replaces it. m_trash also
        // exists by now, so the test relies on the variable being read when files are moved and
        // not when the trash object is built.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.Path()));
        trash = &m_trash;
    }
    ~ImportWindowWithTrash() override
    {
        // A null array means that the variable was not set at all, so it is removed again rather
        // than left behind empty.
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
    }
    std::string InTrash(const std::string& name) const
    {
        // Gives "<missing>" for a name that is not in the trash, which the test of the link uses.
        return ReadBytes(dataHome / ("Trash/files/" + name));
    }

    TempFolder dataHome;

private:
    QByteArray m_savedDataHome;
    FreedesktopTrash m_trash;
};

TEST_F(ImportWindowWithTrash, TheRemovedFilesAreInTheTrashAndThePictureAndCountsAsBefore)
{
    folder.Write("asc/old.asc", "old cameras");
    folder.Write("asc/readme.bak", "the user's notes");
    folder.Write("asc/sub/kept.asc", "x");
    std::filesystem::create_symlink(folder / "asc/sub/kept.asc", folder / "asc/link.asc");
    folder.Write("import/ov2/empty.ov2", "");
    Open();
    // The two are old.asc and link.asc. readme.bak has another extension and sub/kept.asc lies in
    // a subfolder, which is not searched.
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("2 File(s)"));
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureDelete"));
    StartAndWait(*m_window);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    // An empty source file still gets its target file, so one file is there after the run.
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("1 File(s)"));
    EXPECT_TRUE(m_window->FilesModified());

    EXPECT_EQ(InTrash("old.asc"), "old cameras");
    EXPECT_EQ(InTrash("readme.bak"), "the user's notes");
    // A trashed file has two parts, its contents under files and a description of the same name
    // under info.
    EXPECT_NE(ReadBytes(dataHome / "Trash/info/readme.bak.trashinfo").find("[Trash Info]"),
              std::string::npos);
    // A link is removed, not trashed, and what it pointed to stays.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "asc/link.asc")));
    EXPECT_EQ(InTrash("link.asc"), "<missing>");
    // Also shows that emptying the target leaves its subfolders alone.
    EXPECT_EQ(ReadBytes(folder / "asc/sub/kept.asc"), "x");
}

} // namespace
} // namespace rq::test
