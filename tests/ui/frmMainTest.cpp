// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowFixture.h"

#include "core/Version.h"
#include "support/AccessibleNames.h"
#include "ui/export/ExportCameras.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

namespace rq::test {
namespace {

// Drives the main window through its fixture: a test writes camera files, settings and stored
// options, calls Open, then clicks controls by object name and reads back list entries, button
// states, focus and stored values. Entries(0) is the unclassified list and Entries(1) to
// Entries(5) are the type lists. What is set up before Open is what the start sees; files added
// later appear only after something relists. Two value-parameterised suites hold the start and
// export state tables. ScriptedMainWindow replaces the export, results, import and rename steps,
// so the logic around them runs without their dialogs.
constexpr const char* kGovernedButtons[] = {"ButtonClassifyFiles", "ButtonReloadFiles",
                                            "ButtonRenameFile",    "ButtonImportFiles",
                                            "ButtonExportCameras", "ButtonShowResults"};

// One row of the start-up table. The enabled array runs parallel to kGovernedButtons, so a button
// added or moved there needs the same change here, in each row and in the loop bound of the test.
struct StartCase
{
    const char* name;
    bool demoMode;
    bool withFiles;
    // Classify, Reload, Rename, Import, Export, Show Results.
    std::array<bool, 6> enabled;
    // Object name of the control that holds the focus after the load. The empty demonstration row
    // names CheckDemoMode because all six buttons are disabled there.
    const char* focus;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// in place of the raw bytes of the struct.
void PrintTo(const StartCase& row, std::ostream* out)
{
    *out << row.name;
}

class StartStates : public MainWindowFixture, public ::testing::WithParamInterface<StartCase>
{
};

// In the table, Classify follows the presence of files and Import follows normal mode, while the
// other four buttons are off in each row because nothing is classified, selected or exported yet.
TEST_P(StartStates, ButtonsAndFocusAfterTheLoad)
{
    const StartCase& row = GetParam();
    UseDemoMode(row.demoMode);
    // Both trees get files, with different names, so the tree that the mode selects is filled
    // whichever row runs.
    if (row.withFiles) {
        AddCameraFiles({"Fixed_Camera_050.asc", "notes_40.asc"});
        AddDemoCameraFiles({"Mobile_Camera_030.asc"});
    }
    Open();
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
    // wrong button by name.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Button(kGovernedButtons[i])->isEnabled(), row.enabled[i]) << kGovernedButtons[i];
    EXPECT_EQ(FocusName(), QString::fromLatin1(row.focus));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(MainWindow, StartStates, ::testing::Values(
    StartCase{"EmptyFolderNormalMode", false, false, {false, false, false, true,  false, false}, "ButtonImportFiles"},
    StartCase{"FilesNormalMode",       false, true,  {true,  false, false, true,  false, false}, "ButtonClassifyFiles"},
    StartCase{"FilesDemoMode",         true,  true,  {true,  false, false, false, false, false}, "ButtonClassifyFiles"},
    StartCase{"EmptyFolderDemoMode",   true,  false, {false, false, false, false, false, false}, "CheckDemoMode"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

using MainWindow = MainWindowFixture;

// Does not call UseDemoMode, so it pins the default: demonstration mode is on, and the file in the
// normal tree stays out of the list.
TEST_F(MainWindow, FirstStartRunsOnTheDemonstrationTree)
{
    AddCameraFiles({"Normal_Camera_050.asc"});
    AddDemoCameraFiles({"b7.ASC", "A12.asc"});
    // Lies in the same folder as the listed files but has another extension, so it must not
    // appear. The upper-case extension of b7.ASC, by contrast, is accepted and stripped like the
    // lower-case one.
    folder.Write("demo/asc_demo/notes.txt", "x");
    Open();
    EXPECT_TRUE(Button("CheckDemoMode")->isChecked());
    EXPECT_EQ(Entries(0), (QStringList{"A12", "b7"}));
    // The data folder is the root of the demonstration tree; the camera files sit one level below
    // it, in asc_demo.
    EXPECT_EQ(state.dataFolder, folder.Path() + "/demo");
}

TEST_F(MainWindow, TitleAndCaptionsInEnglish)
{
    Open();
    EXPECT_EQ(m_window->windowTitle(),
              QStringLiteral("Radarquill %1.%2").arg(kVersionMajor).arg(kVersionMinor));
    EXPECT_EQ(m_window->size(), QSize(794, 568));
    auto label = [this](const char* name) {
        return m_window->findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(label("LabelTypeList1"),
              QStringLiteral("Speed Camera Type \"1\" (Fixed Speed Camera)"));
    EXPECT_EQ(label("LabelTypeList4"),
              QStringLiteral("Speed Camera Type \"4\" (Section Speed Camera)"));
    EXPECT_EQ(label("LabelMainList"), QStringLiteral("Speed Camera Files (Unclassified)"));
    EXPECT_EQ(Button("OptionExportMode1")->text(), QStringLiteral("Replace File"));
    EXPECT_EQ(Button("OptionExportMode2")->text(), QStringLiteral("Save File As..."));
    EXPECT_EQ(Button("OptionExportMode3")->text(), QStringLiteral("Append To File..."));
    EXPECT_EQ(Button("CheckDemoMode")->text(), QStringLiteral("Demonstration Mode"));
    EXPECT_EQ(Button("CheckAuto3")->text(), QStringLiteral("Auto"));
}

TEST_F(MainWindow, TitleBarOffersEveryButtonOfAWindowThatGrows)
{
    Open();
    const Qt::WindowFlags flags = m_window->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the window manager would add every button";
    // With CustomizeWindowHint set, Qt shows just the title bar parts that are asked for, so each
    // of the three buttons needs its own hint.
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The window may grow from its default size but not shrink below it.
    EXPECT_EQ(m_window->minimumSize(), frmMain::kDefaultSize);
}

TEST_F(MainWindow, EveryControlHasAnAccessibleNameAndGlyphsHaveTooltipsInTheChosenLanguage)
{
    // Expected texts for one language. They are UTF-8 literals and are decoded as such before the
    // comparison.
    struct Row
    {
        const char* language;
        const char* addTip;
        const char* type2;
    };
    // The file gives just two texts. The '#' inside the first one is a marker that must not reach
    // the screen: "Rotlicht- #und Tempoblitzer" is expected as "Rotlicht- und Tempoblitzer".
    folder.Write("lang/German.ini", "[Radarquill]\r\n"
                                    "LabelType2Description=Rotlicht- #und Tempoblitzer\r\n"
                                    "ToolTipButtonAdd=Diesem Typ zuordnen\r\n");
    for (const Row& row :
         {Row{"English", "Move the selected files to this type", "Red Speed Camera"},
          Row{"German", "Diesem Typ zuordnen", "Rotlicht- und Tempoblitzer"}}) {
        SCOPED_TRACE(row.language);
        // The language is stored before Open, so each round checks a newly opened window and not a
        // switch in a running one.
        store.Write("Language", row.language);
        Open();
        // The helper returns the names of the offenders, so a failure shows which controls lack an
        // accessible name.
        EXPECT_EQ(ControlsWithoutAccessibleName(m_window.get()), QStringList());
        const QString addTip = QString::fromUtf8(row.addTip);
        const QString type2 = QString::fromUtf8(row.type2);
        auto* add = m_window->findChild<QWidget*>(QStringLiteral("ButtonAdd2"));
        EXPECT_EQ(add->toolTip(), addTip);
        // The same glyph stands beside each type list, so the accessible name adds the type to the
        // tooltip, as in "Diesem Typ zuordnen (Rotlicht- und Tempoblitzer)".
        EXPECT_EQ(add->accessibleName(),
                  addTip + QStringLiteral(" (") + type2 + QStringLiteral(")"));
        auto* picture = m_window->findChild<QWidget*>(QStringLiteral("Picture2"));
        EXPECT_EQ(picture->toolTip(), type2);
        EXPECT_EQ(picture->accessibleName(), type2);
        // German.ini above has no text for these two controls, so the test asks only for some
        // tooltip and for a name ending in the translated type.
        for (const char* name : {"ButtonRemove2", "CheckAuto2"}) {
            auto* control = m_window->findChild<QWidget*>(QString::fromLatin1(name));
            EXPECT_FALSE(control->toolTip().isEmpty()) << name;
            EXPECT_TRUE(control->accessibleName().endsWith(type2 + QStringLiteral(")"))) << name;
        }
        EXPECT_TRUE(m_window->findChild<QWidget*>(QStringLiteral("TypeList2"))
                        ->accessibleName()
                        .contains(type2));
    }
}

// Top to bottom, left to right: the language, each type list with its Auto box and arrows,
// the unclassified list, the file options, the export options, Exit.
TEST_F(MainWindow, TabOrderFollowsTheLayout)
{
    Open();
    QStringList expected = {"LanguageList"};
    // Five type lists with four controls each give 20 names; with the language list before them
    // and the 17 names after them, 38 are expected.
    for (int t = 1; t <= 5; ++t)
        expected << QStringLiteral("TypeList%1").arg(t) << QStringLiteral("CheckAuto%1").arg(t)
                 << QStringLiteral("ButtonAdd%1").arg(t) << QStringLiteral("ButtonRemove%1").arg(t);
    expected << "MainList"
             << "ButtonClassifyFiles"
             << "ButtonReloadFiles"
             << "ButtonRenameFile"
             << "ButtonImportFiles"
             << "CheckDemoMode"
             << "ButtonExportCameras"
             << "OptionExportMode1"
             << "OptionExportMode2"
             << "OptionExportMode3"
             << "CheckSaveResults"
             << "ButtonShowResults"
             << "CheckLeaveOutDuplicates"
             << "ButtonAddCameras"
             << "ButtonExportForDevice"
             << "ButtonDuplicates"
             << "ButtonExitApplication";

    QStringList chain;
    QWidget* first = m_window->findChild<QWidget*>(QStringLiteral("LanguageList"));
    QWidget* widget = first;
    do {
        // The focus chain also holds widgets that are no tab stops of the layout, such as the
        // inner parts of lists. Only named direct children of the canvas that accept Tab focus are
        // kept.
        if (widget->focusPolicy() & Qt::TabFocus && !widget->objectName().isEmpty() &&
            widget->parentWidget() == m_window->Canvas())
            chain << widget->objectName();
        // The chain is a ring, so the walk normally ends back at the language list. The size limit
        // ends it one name past the expected count, which is enough to make the comparison fail.
        widget = widget->nextInFocusChain();
    } while (widget != first && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(MainWindow, EveryStartUsesReplaceFileAndTheStoredOptions)
{
    // Set to something other than ReplaceFile first; otherwise the check after Open would pass
    // even if the start left the mode untouched.
    state.exportMode = ExportMode::AppendToFile;
    store.Write("SaveResults", "0");
    store.Write("DemoMode", "");
    Open();
    EXPECT_EQ(state.exportMode, ExportMode::ReplaceFile);
    EXPECT_TRUE(Button("OptionExportMode1")->isChecked());
    EXPECT_FALSE(Button("CheckSaveResults")->isChecked());
    EXPECT_FALSE(Button("CheckDemoMode")->isChecked()); // anything but "1" is off

    // Each click must reach the shared state at once, with no later step that saves the options.
    Click("OptionExportMode3");
    EXPECT_EQ(state.exportMode, ExportMode::AppendToFile);
    Click("OptionExportMode2");
    EXPECT_EQ(state.exportMode, ExportMode::SaveFileAs);
    Click("CheckSaveResults");
    // The box started unticked from the stored "0", so a single click turns it on and writes "1".
    EXPECT_EQ(store.Read("SaveResults"), std::optional<std::string>("1"));
}

TEST_F(MainWindow, DemonstrationBoxSwitchesTreesAtOnce)
{
    AddCameraFiles({"Fixed_Normal_050.asc"});
    AddDemoCameraFiles({"Fixed_Demo_050.asc", "Other_Demo.asc"});
    Open();
    Click("ButtonClassifyFiles");
    // No export has run here, so the results are marked valid by hand. The update that follows
    // carries the flag over to the Show Results button.
    m_window->SetResultsValid(true);
    m_window->UpdateControlStates(false);
    ASSERT_TRUE(Button("ButtonShowResults")->isEnabled());

    // Demonstration mode is on by default, so the first click switches it off and stores "0", and
    // the second one switches it back on.
    Click("CheckDemoMode");
    EXPECT_EQ(store.Read("DemoMode"), std::optional<std::string>("0"));
    // Switching relists without classifying: the file's name would match type 1, yet it appears in
    // the unclassified list and list 1 is empty.
    EXPECT_EQ(Entries(0), QStringList{"Fixed_Normal_050"});
    EXPECT_TRUE(Entries(1).isEmpty());
    EXPECT_TRUE(Button("ButtonImportFiles")->isEnabled());
    // The results belonged to the files of the other tree, so both the flag and the button must
    // go.
    EXPECT_FALSE(m_window->ResultsValid());
    EXPECT_FALSE(Button("ButtonShowResults")->isEnabled());

    Click("CheckDemoMode");
    EXPECT_EQ(store.Read("DemoMode"), std::optional<std::string>("1"));
    EXPECT_EQ(Entries(0), (QStringList{"Fixed_Demo_050", "Other_Demo"}));
    EXPECT_FALSE(Button("ButtonImportFiles")->isEnabled());
}

// Names starting with Fixed, RedLight and Mobile go to types 1, 3 and 5. "Other" matches no
// pattern and stays unclassified, which the second click relies on.
TEST_F(MainWindow, ClassifyFilesMovesByPatternAndMovesTheFocusToExport)
{
    AddDemoCameraFiles({"Fixed_A_050.asc", "RedLight_B.asc", "Mobile_C_30.asc", "Other.asc"});
    Open();
    Click("ButtonClassifyFiles");
    EXPECT_EQ(Entries(0), QStringList{"Other"});
    EXPECT_EQ(Entries(1), QStringList{"Fixed_A_050"});
    EXPECT_EQ(Entries(3), QStringList{"RedLight_B"});
    EXPECT_EQ(Entries(5), QStringList{"Mobile_C_30"});
    EXPECT_TRUE(Button("ButtonReloadFiles")->isEnabled());
    EXPECT_TRUE(Button("ButtonExportCameras")->isEnabled());
    EXPECT_EQ(FocusName(), QStringLiteral("ButtonExportCameras"));

    // Nothing left to match: nothing changes, the results stay offered.
    m_window->SetResultsValid(true);
    // Only "Other" is left, so the next click moves nothing. The focus then stays on the clicked
    // button instead of going on to the export, and the valid results survive.
    m_window->UpdateControlStates(false);
    Click("ButtonClassifyFiles");
    EXPECT_TRUE(m_window->ResultsValid());
    EXPECT_EQ(FocusName(), QStringLiteral("ButtonClassifyFiles"));
}

TEST_F(MainWindow, AutoBoxRelistsEverythingAndCountsFromTheNextClassify)
{
    AddDemoCameraFiles({"Fixed_A_050.asc", "Section_B_100.asc"});
    Open();
    Click("ButtonClassifyFiles");
    ASSERT_EQ(Entries(1), QStringList{"Fixed_A_050"});

    // Turns Auto off for type 1. The relist empties type 4 as well, although its box was not
    // touched.
    Click("CheckAuto1");
    EXPECT_EQ(Entries(0), (QStringList{"Fixed_A_050", "Section_B_100"}));
    EXPECT_TRUE(Entries(1).isEmpty());
    EXPECT_TRUE(Entries(4).isEmpty());

    // Only now does the changed box count: type 1 no longer takes its file, while type 4 still
    // does.
    Click("ButtonClassifyFiles");
    EXPECT_EQ(Entries(0), QStringList{"Fixed_A_050"});
    EXPECT_EQ(Entries(4), QStringList{"Section_B_100"});
}

TEST_F(MainWindow, ReloadFilesPicksUpNewFilesAndDropsClassification)
{
    AddDemoCameraFiles({"Fixed_A_050.asc"});
    Open();
    Click("ButtonClassifyFiles");
    // Written while the window is already open, so it can show up only through the reload.
    AddDemoCameraFiles({"New_File.asc"});
    Click("ButtonReloadFiles");
    EXPECT_EQ(Entries(0), (QStringList{"Fixed_A_050", "New_File"}));
    EXPECT_TRUE(Entries(1).isEmpty());
    // After a reload everything is unclassified again, so the focus goes to the next useful step.
    EXPECT_EQ(FocusName(), QStringLiteral("ButtonClassifyFiles"));
}

// A Settings.ini that cannot be read is said with the file and why, in the chosen language,
// and the window still starts (nothing classifies by name meanwhile); said once while the
// trouble lasts, again when it comes back after the file read well.
TEST_F(MainWindow, UnreadableSettingsAreSaidOnceAndTheWindowStarts)
{
    AddDemoCameraFiles({"Fixed_A_050.asc"});
    std::filesystem::remove(folder / "Settings.ini");
    // A folder under the file's name cannot be read as a file by any user, whereas a removed read
    // permission would not stop root.
    folder.MakeFolder("Settings.ini");
    folder.Write("lang/German.ini", "[Radarquill]\r\nMessageSettingsNotRead=Nicht lesbar.\r\n");
    store.Write("Language", "German");
    Open();
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    // The message is the translated sentence, a blank line, the path and then the reason on its
    // own line. The reason stays in English because German.ini has no text for it.
    EXPECT_EQ(dialogs.messageTexts[0], QStringLiteral("Nicht lesbar.\n\n") +
                                           QString::fromStdString(folder / "Settings.ini") +
                                           QStringLiteral("\nit is a folder"));
    // Without readable patterns the click must leave the file where it is.
    Click("ButtonClassifyFiles");
    EXPECT_EQ(Entries(0), QStringList{"Fixed_A_050"});
    // Each Auto click reloads.
    Click("CheckAuto1");
    // The second click puts the box back to its first state. The pair makes two further reloads of
    // the unreadable file without a second message.
    Click("CheckAuto1");
    EXPECT_EQ(dialogs.messageTexts.size(), 1);

    // std::filesystem::remove also deletes an empty folder, which clears the name for the real
    // file.
    std::filesystem::remove(folder / "Settings.ini");
    // The pattern is in lower case and the file is called Fixed_A_050.asc, so the later match also
    // shows that case is ignored.
    folder.Write("Settings.ini", "[Type1]\r\nfixed*.asc\r\n");
    // Two clicks again: they reload the settings, now readable, and leave Auto on for type 1,
    // which the classification below needs.
    Click("CheckAuto1");
    Click("CheckAuto1");
    Click("ButtonClassifyFiles");
    EXPECT_EQ(Entries(1), QStringList{"Fixed_A_050"});
    std::filesystem::remove(folder / "Settings.ini");
    // The trouble returns after a good read, so the next reload must report it again and bring the
    // count to two.
    folder.MakeFolder("Settings.ini");
    Click("ButtonReloadFiles");
    EXPECT_EQ(dialogs.messageTexts.size(), 2);
}

TEST_F(MainWindow, ASecondStartRestoresAMinimisedWindow)
{
    Open();
    m_window->showMinimized();
    ASSERT_TRUE(m_window->isMinimized());
    // Calls the restore step directly; no second process is started.
    m_window->RestoreAndRaise();
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(MainWindow, ExitAndTitleBarCloseEndTheWindow)
{
    Open();
    Click("ButtonExitApplication");
    EXPECT_FALSE(m_window->isVisible());
    // The first window is already closed, so the title bar route needs a new one. QWidget::close
    // sends the same close event as the title bar button and returns true when the window accepts
    // it.
    Open();
    EXPECT_TRUE(m_window->close());
    EXPECT_FALSE(m_window->isVisible());
}

// Stands in for the export, results, import and rename windows.
class ScriptedMainWindow : public frmMain
{
public:
    using frmMain::frmMain;

    // Decides first: while it is false the outcome is NotRun, whatever exportResultsValid says.
    bool exportRuns = true;
    bool exportResultsValid = true;
    int exportCalls = 0;
    int resultsShown = 0;
    bool importChangesFiles = false;
    // Runs inside the scripted import, at the moment a real import window would be open, so a test
    // can change files there.
    std::function<void()> duringImport;
    int renames = 0;
    // Starts as true, so a test that expects false also fails when the import step was never
    // reached.
    bool listsEnabledDuringImport = true;

protected:
    ExportCommandOutcome RunExportCameras() override
    {
        // Counted before the outcome is chosen, so exports that did not run are included.
        ++exportCalls;
        if (!exportRuns)
            return ExportCommandOutcome::NotRun;
        return exportResultsValid ? ExportCommandOutcome::ResultsValid
                                  : ExportCommandOutcome::ResultsInvalid;
    }
    void ShowResultsWindow() override { ++resultsShown; }
    bool RunImportWindow() override
    {
        // The unclassified list and one type list stand for all of them; a single one still
        // enabled makes this true.
        listsEnabledDuringImport = MainList()->isEnabled() || List(3)->isEnabled();
        // The callback runs before the return, so its files are on disk when the window relists.
        if (duringImport)
            duringImport();
        return importChangesFiles;
    }
    void RenameSelectedFile() override { ++renames; }
};

// One row of the export table: the stored ShowResults option, the scripted outcome, and what the
// window must then do.
struct ExportCase
{
    const char* name;
    const char* showResults;
    bool runs;
    bool valid;
    // How often the export itself opens the results window, not counting a later click on Show
    // Results.
    int resultsShown;
    bool showEnabled;
};
void PrintTo(const ExportCase& row, std::ostream* out)
{
    *out << row.name;
}

class ExportCommand : public MainWindowFixture, public ::testing::WithParamInterface<ExportCase>
{
};

// A valid export enables Show Results whether or not the option opens the window at once; an
// export that did not run or gave no valid results enables nothing.
TEST_P(ExportCommand, ResultsWindowAndShowResultsButton)
{
    const ExportCase& row = GetParam();
    store.Write("ShowResults", row.showResults);
    AddDemoCameraFiles({"Fixed_A_050.asc"});
    // The script is set on the returned window after it has opened but before the first click that
    // uses it.
    auto& window = OpenAs<ScriptedMainWindow>();
    window.exportRuns = row.runs;
    window.exportResultsValid = row.valid;
    Click("ButtonClassifyFiles");
    Click("ButtonExportCameras");
    EXPECT_EQ(window.exportCalls, 1);
    EXPECT_EQ(window.resultsShown, row.resultsShown);
    EXPECT_EQ(Button("ButtonShowResults")->isEnabled(), row.showEnabled);
    // The focus moves on to Show Results only when there is something to show; otherwise it stays
    // on the export button.
    EXPECT_EQ(FocusName(), row.showEnabled ? QStringLiteral("ButtonShowResults")
                                           : QStringLiteral("ButtonExportCameras"));
    if (row.showEnabled) {
        Click("ButtonShowResults");
        // The button works apart from the stored option: with the option off the count goes from 0
        // to 1, with it on from 1 to 2.
        EXPECT_EQ(window.resultsShown, row.resultsShown + 1);
        // Any move withdraws the results.
        Click("ButtonAdd2");
        EXPECT_FALSE(Button("ButtonShowResults")->isEnabled());
    }
}

// An export that does not run (a cancelled dialog) leaves the results of the one before, and
// one that runs without valid results withdraws them.
TEST_F(MainWindow, AnExportThatDidNotRunKeepsTheResultsOfTheLastOne)
{
    store.Write("ShowResults", "0");
    AddDemoCameraFiles({"Fixed_A_050.asc"});
    auto& window = OpenAs<ScriptedMainWindow>();
    Click("ButtonClassifyFiles");
    Click("ButtonExportCameras");
    ASSERT_TRUE(Button("ButtonShowResults")->isEnabled());
    // With exportRuns false the outcome is NotRun, so the second flag takes effect only when
    // exportRuns is set back to true for the third export.
    window.exportRuns = false;
    window.exportResultsValid = false;
    Click("ButtonExportCameras");
    EXPECT_TRUE(Button("ButtonShowResults")->isEnabled());
    window.exportRuns = true;
    Click("ButtonExportCameras");
    EXPECT_FALSE(Button("ButtonShowResults")->isEnabled());
    EXPECT_EQ(window.exportCalls, 3);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(MainWindow, ExportCommand, ::testing::Values(
    ExportCase{"ShowResultsOn",          "1", true,  true,  1, true},
    ExportCase{"ShowResultsOff",         "0", true,  true,  0, true},
    ExportCase{"ExportWithoutResults",   "1", true,  false, 0, false},
    ExportCase{"ExportDidNotRun",        "1", false, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(MainWindow, ImportDisablesTheListsAndRelistsWhenFilesChanged)
{
    // Import is disabled in demonstration mode, which is the default, so the click below needs
    // normal mode.
    UseDemoMode(false);
    AddCameraFiles({"Fixed_A_050.asc"});
    auto& window = OpenAs<ScriptedMainWindow>();
    Click("ButtonClassifyFiles");
    window.importChangesFiles = true;
    window.duringImport = [this] { AddCameraFiles({"Imported_1.asc"}); };
    Click("ButtonImportFiles");
    EXPECT_FALSE(window.listsEnabledDuringImport);
    EXPECT_TRUE(window.MainList()->isEnabled());
    EXPECT_TRUE(window.List(5)->isEnabled());
    // The relist brings in the new file and also returns the classified one to the unclassified
    // list.
    EXPECT_EQ(Entries(0), (QStringList{"Fixed_A_050", "Imported_1"}));

    // An import that changed nothing keeps the lists as they are.
    Click("ButtonClassifyFiles");
    // The callback still runs and writes Imported_1 once more, but the return value alone tells
    // the window whether to relist, so the classification stays.
    window.importChangesFiles = false;
    Click("ButtonImportFiles");
    EXPECT_EQ(Entries(1), QStringList{"Fixed_A_050"});
}

TEST_F(MainWindow, RenameFileSendsTheFocusToMainList)
{
    AddDemoCameraFiles({"A.asc", "B.asc"});
    auto& window = OpenAs<ScriptedMainWindow>();
    // Selects the second row, B, since the button is enabled only for a selected unclassified
    // file.
    ClickRow(0, 1);
    ASSERT_TRUE(Button("ButtonRenameFile")->isEnabled());
    Click("ButtonRenameFile");
    // The override only counts, so the focus check shows what the window does around the rename
    // and not what the dialog does.
    EXPECT_EQ(window.renames, 1);
    EXPECT_EQ(FocusName(), QStringLiteral("MainList"));
}

// F2 renames by the button's rule: exactly one unclassified file selected, from any list.
TEST_F(MainWindow, F2RenamesTheOneSelectedUnclassifiedFile)
{
    AddDemoCameraFiles({"A.asc", "B.asc", "Fixed_C.asc"});
    auto& window = OpenAs<ScriptedMainWindow>();
    ClickRow(0, 1);
    QTest::keyClick(window.MainList(), Qt::Key_F2);
    EXPECT_EQ(window.renames, 1);
    EXPECT_EQ(FocusName(), QStringLiteral("MainList"));
    ClickRow(0, 0);
    // Control adds B to the selected A, and with two files selected F2 must do nothing.
    ClickRow(0, 1, Qt::ControlModifier);
    QTest::keyClick(window.MainList(), Qt::Key_F2);
    EXPECT_EQ(window.renames, 1) << "two selected";
    Click("ButtonClassifyFiles");
    // Fixed_C is now the only file in list 1. One file is selected, but it is classified, so the
    // count stays at 1.
    ClickRow(1, 0);
    QTest::keyClick(window.List(1), Qt::Key_F2);
    EXPECT_EQ(window.renames, 1) << "a type list's file";
}

} // namespace
} // namespace rq::test
