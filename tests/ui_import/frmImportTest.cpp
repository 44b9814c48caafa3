#include "ui/import/frmImport.h"

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "platform/InterruptSignals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <QApplication>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rq::test {
namespace {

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

// An import window that lets a test act from inside the run, at the moments the text
// conversion shows its camera count.
class HookedImportWindow : public frmImport
{
public:
    using frmImport::frmImport;
    std::function<void(std::int32_t)> onCameraCount;

    void ShowCameraCount(std::int32_t camerasRead) override
    {
        frmImport::ShowCameraCount(camerasRead);
        if (onCameraCount)
            onCameraCount(camerasRead);
    }
};

// An import window on a temporary program folder in normal mode, English captions.
class ImportWindow : public ::testing::Test
{
protected:
    ImportWindow()
    {
        state.programFolder = folder.Path();
        state.dataFolder = folder.Path();
        folder.MakeFolder("asc");
    }

    HookedImportWindow& Open()
    {
        m_window =
            std::make_unique<HookedImportWindow>(state, names, nullptr, [this] { ++listClears; });
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }

    template <typename T = QWidget> T* Child(const char* name) const
    {
        auto* child = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* label) const { return Child<QLabel>(label)->text(); }
    void Click(const char* name) const
    {
        auto* button = Child<QAbstractButton>(name);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    bool Enabled(const char* name) const { return Child(name)->isEnabled(); }
    // The one status picture shown, or a list of them when the rule is broken.
    QString VisiblePicture() const
    {
        QStringList shown;
        for (const char* name : kPictures) {
            if (!Child(name)->isHidden())
                shown << QString::fromLatin1(name);
        }
        return shown.join(QStringLiteral(","));
    }
    bool TargetCountIsRed() const
    {
        return Child<QLabel>("LabelTargetFiles")->palette().color(QPalette::WindowText) ==
               QColor(255, 0, 0);
    }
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
    std::unique_ptr<HookedImportWindow> m_window;
};

struct OpeningCase
{
    const char* name;
    int cameraFiles;
    const char* targetCount;
    const char* picture;
};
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
    for (int i = 0; i < row.cameraFiles; ++i)
        folder.Write("asc/camera" + std::to_string(i) + ".ASC", "");
    // Never counted: another extension on either side.
    folder.Write("asc/notes.txt", "");
    folder.Write("import/ov2/a.ov2", "");
    folder.Write("import/ov2/b.OV2", "");
    folder.Write("import/ov2/c.ov2", "");
    folder.Write("import/ov2/readme.txt", "");
    Open();

    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Import Files"));
    EXPECT_EQ(m_window->size(), QSize(529, 366));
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
    EXPECT_EQ(QApplication::focusWidget(), Child("ButtonStart"));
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
        const QRect inWindow(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
        EXPECT_EQ(inWindow, place.rect) << place.name;
    }
    EXPECT_EQ(Child("CheckDelete")->parentWidget(), Child("FrameActions"));
    EXPECT_EQ(Child("OptionSource1")->parentWidget(), m_window.get());

    // The buttons are enabled only before the run; the Finish button is skipped while disabled.
    const char* const order[] = {"ButtonStart", "ButtonCancel", "OptionSource1", "CheckDelete",
                                 "ButtonStart"};
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), Child(name)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(ImportWindow, SwitchingTheSourceRecountsAndTheCheckBoxStaysSet)
{
    folder.Write("import/ov2/a.ov2", "");
    folder.Write("import/txt/a.txt", "");
    folder.Write("import/txt/b.TXT", "");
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
    Click("CheckDelete");
    EXPECT_TRUE(check->isChecked());
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_TRUE(check->isChecked());
}

TEST_F(ImportWindow, StartWithAnEmptyTargetAndNoSourceFolderFinishes)
{
    Open();
    Click("ButtonStart");
    EXPECT_TRUE(m_window->FilesModified());
    EXPECT_EQ(listClears, 1);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("0 File(s)"));
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("0 File(s)"));
    EXPECT_FALSE(TargetCountIsRed());
    ExpectDoneButtons();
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
    std::filesystem::remove(folder / "asc");
    folder.Write("import/ov2/a.ov2", "");
    Open();
    Click("ButtonStart");
    EXPECT_FALSE(m_window->FilesModified());
    EXPECT_EQ(listClears, 0);
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureNoDelete"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("1 File(s)"));
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("0 File(s)"));
    EXPECT_FALSE(std::filesystem::exists(folder / "asc"));
    ExpectDoneButtons();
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
    Click("ButtonStart");
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("1 File(s)"));
    EXPECT_EQ(Text("LabelAddedRecords"), QString());
    EXPECT_FALSE(std::filesystem::exists(folder / "asc/notes.txt"));
    EXPECT_NE(ReadBytes(folder / "asc/points.asc").find("1.00000, -2.00000, \"Cam\"\r\n"),
              std::string::npos);
}

TEST_F(ImportWindow, TextImportWithABadTypeLineEndsIncompleteWithARedCount)
{
    folder.Write("asc/old.asc", "");
    folder.Write("import/txt/a.txt",
                 CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.0,2.0,1,50,0,0",
                            "1.5,2.5,7,50,0,0", "3.0,4.0,5,30", "5.0,6.0,1,80,1,90"}));
    Open();
    Click("OptionSource2");
    Click("ButtonStart");
    EXPECT_TRUE(m_window->FilesModified());
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureIncomplete"));
    EXPECT_TRUE(TargetCountIsRed());
    EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("3 File(s)"));
    EXPECT_EQ(Text("LabelSourceFiles"), QStringLiteral("1 File(s)"));
    EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("3 Camera(s)"));
    EXPECT_FALSE(std::filesystem::exists(folder / "asc/old.asc"));
    for (const char* written :
         {"asc/Fixed_Camera_050.asc", "asc/Fixed_Camera_080.asc", "asc/Mobile_Camera_030.asc"})
        EXPECT_TRUE(std::filesystem::exists(folder / written)) << written;
    ExpectDoneButtons();
    Click("OptionSource1");
    EXPECT_TRUE(Child<QRadioButton>("OptionSource2")->isChecked());
}

TEST_F(ImportWindow, ALargeTextImportShowsItsRunningCameraCount)
{
    folder.Write("import/txt/a.txt", ValidCameraLines(1200));
    HookedImportWindow& window = Open();
    std::vector<std::int32_t> shown;
    window.onCameraCount = [&](std::int32_t count) { shown.push_back(count); };
    Click("OptionSource2");
    Click("ButtonStart");
    EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("1200 Camera(s)"));
    EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
    ASSERT_GE(shown.size(), 2U);
    EXPECT_EQ(shown.front(), 97);
}

// What the user does while a text import reads its sources, and how the run ends.
struct DuringRunCase
{
    const char* name;
    std::function<void(frmImport&)> act;
    bool cancels;
};
void PrintTo(const DuringRunCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImportWindowDuringRun : public ImportWindow,
                              public ::testing::WithParamInterface<DuringRunCase>
{
protected:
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
    Click("OptionSource2");
    bool acted = false;
    bool runningWhenActed = false;
    window.onCameraCount = [&](std::int32_t) {
        if (acted)
            return;
        acted = true;
        runningWhenActed = window.RunInProgress();
        row.act(window);
        // Neither the choice of source nor the check box moves during the run.
        Click("OptionSource1");
        Click("CheckDelete");
    };
    Click("ButtonStart");

    ASSERT_TRUE(acted);
    EXPECT_TRUE(runningWhenActed);
    EXPECT_EQ(window.CancelRequested(), row.cancels);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Child<QRadioButton>("OptionSource2")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("CheckDelete")->isChecked());
    EXPECT_TRUE(window.FilesModified());
    ExpectDoneButtons();
    if (row.cancels) {
        // Stopped at the line after the 97th camera: nothing more read, nothing written.
        EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("97 Camera(s)"));
        EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureIncomplete"));
        EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("0 File(s)"));
    } else {
        EXPECT_EQ(Text("LabelAddedRecords"), QStringLiteral("600 Camera(s)"));
        EXPECT_EQ(VisiblePicture(), QStringLiteral("PictureFinished"));
        EXPECT_EQ(Text("LabelTargetFiles"), QStringLiteral("1 File(s)"));
    }
    // Only Finish closes the window now.
    QTest::keyClick(&window, Qt::Key_Escape);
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
    Open();
    EXPECT_TRUE(m_window->close());
    EXPECT_FALSE(m_window->FilesModified());
}

} // namespace
} // namespace rq::test
