// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/ExportCameras.h"
#include "support/ResultsWindowWatcher.h"

#include "ExportFixture.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "support/ScriptedDialogs.h"
#include "ui/common/UiText.h"
#include "ui/export/frmResults.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace rq {
namespace {

// Runs the main window's speed camera export on a temporary program folder and checks what it
// writes, what it asks and what it says. A test sets the export mode and the answer of the next
// file dialog, calls Export, then compares the outcome, the requests and messages the scripted
// dialogs recorded, and the bytes on disk. RunExportCommand is tested for the results window that
// may follow. The failure messages are checked from pass results made by hand, and the file dialog
// options on a real QFileDialog.
ExportPassResult FailedAt(std::optional<FailureKind> kind, const std::string& path)
{
    // A new result holds no failure, so without a kind it stands for a pass that succeeded and the
    // path is not used.
    ExportPassResult result;
    if (kind)
        result.failure = Failure{*kind, path};
    return result;
}

// 32 characters, 34 with the line end; the tests that compare only the first 34 bytes check
// exactly this line.
constexpr const char* kHeader = "X,Y,TYPE,SPEED,DirType,Direction";
// What kThreeCameras becomes: the type from the list it is in, the speed 50 from the file name,
// and 0,0 for no direction. "Camera C" is missing because its coordinates are not valid.
const std::string kRecords =
    test::CrLfLines({"-0.12760,51.50740,1,50,0,0", "2.35000,48.85000,1,50,0,0"});

class ExportCamerasTest : public ::testing::Test, public test::ExportFixture
{
protected:
    // Only the catalogue is filled. No test here builds the work list first, so ExportCameras has
    // to manage from the catalogue alone.
    ExportCamerasTest() { AddCameraFile(1, "Fixed_Camera_050", test::kThreeCameras); }

    ExportCommandOutcome Export()
    {
        return ExportCameras(&mainWindow, state, names, store, dialogs);
    }
    QString InText(const std::string& name) const
    {
        return PathToQString(TextFolder() + "/" + name);
    }
    // A file where the speed-camera text folder belongs: it cannot be made, so the target
    // cannot be created.
    void BlockTextFolder()
    {
        // The folder has to go first, as a file cannot be written under the name of an existing
        // folder.
        std::filesystem::remove_all(TextFolder());
        folder.Write("txt", "not a folder\r\n");
    }

    test::ScriptedDialogs dialogs;
};

TEST_F(ExportCamerasTest, ReplaceFileWritesTheFixedFileWithoutAsking)
{
    folder.Write("txt/SpeedCamText.txt", "old content\r\n");
    EXPECT_EQ(Export(), ExportCommandOutcome::ResultsValid);
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_TRUE(dialogs.openRequests.empty());
    // Comparing the whole file shows that the old content was replaced and not added to.
    EXPECT_EQ(test::ReadBytes(folder / "txt/SpeedCamText.txt"),
              test::CrLfLines({kHeader}) + kRecords);
}

TEST_F(ExportCamerasTest, ReplaceFileInDemonstrationModeWritesTheDemonstrationFile)
{
    folder.Write("demo/asc_demo/Mobile_Camera_030.asc", test::kThreeCameras);
    folder.MakeFolder("demo/txt_demo");
    // The mode has to be stored before LoadDataFolders, which takes the folders from it; the other
    // way round the export would still use asc/ and txt/.
    store.Write(kSettingDemoMode, "1");
    LoadDataFolders(state, store);
    // The fixture's entry names a file of the normal tree, which the demonstration tree does not
    // hold.
    state.catalogue.Clear();
    state.catalogue.Insert(5, CatalogueEntry{"Mobile_Camera_030", "Mobile_Camera_030.asc"});
    EXPECT_NE(Export(), ExportCommandOutcome::NotRun);
    // Only the header line is compared; what matters here is which folder the file went to.
    EXPECT_EQ(test::ReadBytes(folder / "demo/txt_demo/SpeedCamText.txt").substr(0, 34),
              test::CrLfLines({kHeader}));
}

// The speed-camera text folder is the program's own: a program folder without it still
// exports, in either tree, and the dialogs start in it.
TEST_F(ExportCamerasTest, AMissingSpeedCameraTextFolderIsMadeBeforeTheExport)
{
    folder.Write("demo/asc_demo/Mobile_Camera_030.asc", test::kThreeCameras);
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demonstration tree" : "normal tree");
        store.Write(kSettingDemoMode, demo ? "1" : "0");
        LoadDataFolders(state, store);
        // The catalogue has to match the tree of this round, since each tree holds only its own
        // camera file.
        state.catalogue.Clear();
        if (demo)
            state.catalogue.Insert(5, CatalogueEntry{"Mobile_Camera_030", "Mobile_Camera_030.asc"});
        else
            state.catalogue.Insert(1, CatalogueEntry{"Fixed_Camera_050", "Fixed_Camera_050.asc"});
        const std::string textFolder = folder / (demo ? "demo/txt_demo" : "txt");
        // The fixture made txt/, so it is taken away to get the case under test.
        std::filesystem::remove_all(textFolder);
        EXPECT_EQ(Export(), ExportCommandOutcome::ResultsValid);
        EXPECT_TRUE(dialogs.messageTexts.empty());
        EXPECT_EQ(test::ReadBytes(textFolder + "/SpeedCamText.txt").substr(0, 34),
                  test::CrLfLines({kHeader}));

        // Second half: the folder is missing again, but now the mode asks for a file first. No
        // file name was set, so the dialog counts as cancelled and the folder must have been made
        // before it opened.
        std::filesystem::remove_all(textFolder);
        state.exportMode = ExportMode::SaveFileAs;
        EXPECT_EQ(Export(), ExportCommandOutcome::NotRun);
        EXPECT_TRUE(std::filesystem::is_directory(textFolder)) << "the dialog starts in it";
        // The next round starts with a plain export again, which would otherwise stop at the
        // dialog.
        state.exportMode = ExportMode::ReplaceFile;
    }
}

TEST_F(ExportCamerasTest, SaveFileAsAsksWithTheDialogSettingsAndWritesTheChosenFile)
{
    state.exportMode = ExportMode::SaveFileAs;
    // The answer has to be set before the export, which asks for it while it runs.
    dialogs.SetNextFileName(InText("Mine.txt"));
    EXPECT_EQ(Export(), ExportCommandOutcome::ResultsValid);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const FileDialogRequest& request = dialogs.saveRequests[0];
    EXPECT_EQ(request.title, "Save As New Speed Camera File");
    EXPECT_EQ(request.folder, PathToQString(SpeedCameraTextFolder(state)));
    // Proposed without an extension; the default suffix below supplies "txt".
    EXPECT_EQ(request.proposedName, "SpeedCamText - New");
    EXPECT_EQ(request.filter, "Text File (*.txt)");
    EXPECT_EQ(request.defaultSuffix, "txt");
    // The name chosen may be that of an existing file, so here the dialog has to ask. Replace File
    // writes its fixed file without asking.
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_FALSE(request.fileMustExist);
    EXPECT_EQ(test::ReadBytes(folder / "txt/Mine.txt"), test::CrLfLines({kHeader}) + kRecords);
}

TEST_F(ExportCamerasTest, ACancelledDialogExportsNothing)
{
    for (const ExportMode mode : {ExportMode::SaveFileAs, ExportMode::AppendToFile}) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
        state.exportMode = mode;
        // No file name stands for the user pressing Cancel.
        dialogs.SetNextFileName(std::nullopt);
        EXPECT_EQ(Export(), ExportCommandOutcome::NotRun);
    }
    // ReadBytes gives this text for a file that is not there. The fixture leaves txt/ empty, so a
    // cancelled export must not have made the file.
    EXPECT_EQ(test::ReadBytes(folder / "txt/SpeedCamText.txt"), "<missing>");
    EXPECT_TRUE(dialogs.messageTexts.empty());
}

TEST_F(ExportCamerasTest, AppendToFileAcceptsAHeaderInAnyCaseAndAppends)
{
    state.exportMode = ExportMode::AppendToFile;
    // The header differs from the program's own only in its case, and one record is already there
    // to be kept.
    const std::string before =
        test::CrLfLines({"x,y,type,speed,dirtype,direction", "1.00000,50.00000,2,30,0,0"});
    folder.Write("txt/Existing.txt", before);
    dialogs.SetNextFileName(InText("Existing.txt"));
    EXPECT_EQ(Export(), ExportCommandOutcome::ResultsValid);
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    const FileDialogRequest& request = dialogs.openRequests[0];
    EXPECT_EQ(request.title, "Append To Existing Speed Camera File");
    EXPECT_EQ(request.folder, PathToQString(SpeedCameraTextFolder(state)));
    EXPECT_EQ(request.proposedName, "SpeedCamText");
    EXPECT_EQ(request.filter, "Text File (*.txt)");
    EXPECT_EQ(request.defaultSuffix, "txt");
    EXPECT_TRUE(request.fileMustExist);
    // The old bytes come first, lower-case header included, and the new records follow without a
    // second header.
    EXPECT_EQ(test::ReadBytes(folder / "txt/Existing.txt"), before + kRecords);
}

TEST_F(ExportCamerasTest, AnInvalidAppendTargetIsRefusedWithTheMessageAndLeftUnchanged)
{
    state.exportMode = ExportMode::AppendToFile;
    struct Row
    {
        const char* name;
        std::string bytes;
    };
    // The last row holds the right header after an empty line: only the first line of the file
    // counts.
    const Row rows[] = {
        {"empty file", ""},
        {"another format", "Name,Lat,Lon\r\n1,2,3\r\n"},
        {"header not on the first line", "\r\nX,Y,TYPE,SPEED,DirType,Direction\r\n"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        folder.Write("txt/Other.txt", row.bytes);
        dialogs.SetNextFileName(InText("Other.txt"));
        // The dialogs collect messages over all rows, so the lists are emptied for the check on
        // exactly one message to hold.
        dialogs.messageTitles.clear();
        dialogs.messageTexts.clear();
        EXPECT_EQ(Export(), ExportCommandOutcome::NotRun);
        ASSERT_EQ(dialogs.messageTexts.size(), 1);
        EXPECT_EQ(dialogs.messageTitles[0], "Append To Existing Speed Camera File");
        // The spaces at the end belong to the message and are compared too.
        EXPECT_EQ(dialogs.messageTexts[0],
                  "Selected file is not a valid 'iGO 2006SE Plus' speed camera file.          ");
        // A refused file keeps its bytes, down to the empty file that stays empty.
        EXPECT_EQ(test::ReadBytes(folder / "txt/Other.txt"), row.bytes);
    }
}

TEST_F(ExportCamerasTest, NothingHappensWithoutAnExistingListedFile)
{
    state.catalogue.Clear();
    // Listed in the catalogue but never written to asc/, so there is no file to export.
    state.catalogue.Insert(2, CatalogueEntry{"Gone_050", "Gone_050.asc"});
    state.exportMode = ExportMode::SaveFileAs;
    // An answer is ready, so a dialog opened by mistake would let the export go on. The empty
    // request list then shows that the files are looked for before the user is asked.
    dialogs.SetNextFileName(InText("Mine.txt"));
    EXPECT_EQ(Export(), ExportCommandOutcome::NotRun);
    EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST_F(ExportCamerasTest, TheExportCommandShowsTheResultsWhenShowResultsIsOn)
{
    struct Row
    {
        const char* name;
        const char* showResults;
        int windows;
    };
    const Row rows[] = {{"on", "1", 1}, {"off", "0", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store.Write(kSettingShowResults, row.showResults);
        // A new watcher for each row starts its count at 0. It has to exist before the command,
        // because the results window opens while the command runs.
        test::ResultsWindowWatcher watcher;
        // The command is the export with the results window after it; Export() above runs the
        // export alone.
        EXPECT_EQ(RunExportCommand(&mainWindow, state, names, store, dialogs),
                  ExportCommandOutcome::ResultsValid);
        EXPECT_EQ(watcher.opened, row.windows);
    }
}

TEST_F(ExportCamerasTest, TheExportCommandShowsNoResultsAfterAFailedPass)
{
    // Switched on, so that only the failed pass can be the reason for no window.
    store.Write(kSettingShowResults, "1");
    BlockTextFolder();
    test::ResultsWindowWatcher watcher;
    EXPECT_EQ(RunExportCommand(&mainWindow, state, names, store, dialogs),
              ExportCommandOutcome::ResultsInvalid);
    EXPECT_EQ(watcher.opened, 0);
}

TEST_F(ExportCamerasTest, AFailedPassSaysWhichFileAndWhatWentWrongAfterTheWindowClosed)
{
    BlockTextFolder();
    // ResultsInvalid and not NotRun: the pass was started and failed, while a cancelled or refused
    // export never starts one.
    EXPECT_EQ(Export(), ExportCommandOutcome::ResultsInvalid);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress window stayed";
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    EXPECT_EQ(dialogs.messageTitles.front(), QStringLiteral("Export Speed Cameras"));
    // Three parts: what went wrong, the file after an empty line, and the reason on a line of its
    // own. The reason is a missing folder because txt is now a file.
    EXPECT_EQ(dialogs.messageTexts.front(),
              QStringLiteral("The speed camera file could not be created.\n\n") +
                  InText("SpeedCamText.txt") + QStringLiteral("\nThe folder does not exist."));
}

// A results file that cannot be written (SaveResults on) is said after a good export, which
// stays good.
TEST_F(ExportCamerasTest, AResultsFileThatCannotBeWrittenIsSaid)
{
    store.Write(kSettingSaveResults, "1");
    folder.MakeFolder("Export Results.txt"); // a folder in its place
    // The camera file was written, so the outcome stays valid even though a message follows.
    EXPECT_EQ(Export(), ExportCommandOutcome::ResultsValid);
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    EXPECT_EQ(dialogs.messageTexts.front(),
              QStringLiteral("The export is complete, but its results file could not be "
                             "written.\n\n") +
                  PathToQString(ExportResultsFile(state)));
    EXPECT_EQ(test::ReadBytes(folder / "txt/SpeedCamText.txt").substr(0, 34),
              test::CrLfLines({kHeader}));
}

TEST_F(ExportCamerasTest, EveryFailureOfThePassHasItsMessage)
{
    using F = FailureKind;
    struct Row
    {
        // Empty for a pass that succeeded, which must give an empty text.
        std::optional<F> failure;
        std::string path;
        QString text;
    };
    const std::string target = TextFolder() + "/SpeedCamText.txt";
    const std::string camera = folder / "asc/Fixed_Camera_050.asc";
    // The folder gone/ is never made, which is what brings the reason line into the message. The
    // folder of `target` exists, so its messages end with the path.
    const std::string nowhere = folder / "gone/SpeedCamText.txt";
    const std::vector<Row> rows = {
        {std::nullopt, target, QString()},
        {F::NotOpened, nowhere,
         QStringLiteral("The speed camera file could not be created.\n\n") +
             PathToQString(nowhere) + QStringLiteral("\nThe folder does not exist.")},
        // The folder is there and writable: only what and which file can be told.
        {F::NotWritten, target,
         QStringLiteral("The speed camera file could not be written completely; it was left as "
                        "it was.\n\n") +
             PathToQString(target)},
        {F::NotRead, camera,
         QStringLiteral("A camera file could not be read; nothing was exported.\n\n") +
             PathToQString(camera)},
        {F::Busy, target,
         QStringLiteral("Another export is writing this speed camera file; nothing was "
                        "written.\n\n") +
             PathToQString(target)},
        // Stopped by a signal: the program is ending, no message.
        {F::Stopped, target, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // No export runs here, so failures that are hard to bring about, such as Busy or Stopped,
        // can be checked as well.
        EXPECT_EQ(ExportFailureMessage(FailedAt(row.failure, row.path), names), row.text);
    }
}

TEST_F(ExportCamerasTest, AFailedPassSpeaksTheChosenLanguage)
{
    // Only two captions are translated, the two that a target that cannot be created needs.
    folder.Write("lang/German.ini", "[Radarquill]\r\nMessageExportTargetNotCreated="
                                    "Nicht angelegt.\r\nMessageExportFolderMissing=Fehlt.\r\n");
    names.SetPath(folder / "lang/");
    // Has to be the section name written in the file above, or the captions would not be found.
    names.SetSection("Radarquill");
    names.SetLanguage("German");
    names.SetEnabled(true);
    BlockTextFolder();
    EXPECT_NE(Export(), ExportCommandOutcome::NotRun);
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    // Only the start and the end are compared; the path between them is not translated.
    EXPECT_TRUE(dialogs.messageTexts.front().startsWith(QStringLiteral("Nicht angelegt.\n\n")));
    EXPECT_TRUE(dialogs.messageTexts.front().endsWith(QStringLiteral("\nFehlt.")));
}

// The two options of a request reach the real dialog: asking before overwriting, and taking
// only an existing file.
TEST(PrepareFileDialog, TheRequestsOptionsReachTheDialog)
{
    struct Row
    {
        const char* name;
        bool save;
        bool confirmOverwrite;
        bool fileMustExist;
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::FileMode fileMode;
    };
    // A save dialog takes any file name whether it asks or not. For an open dialog, fileMustExist
    // decides between an existing file and any.
    const Row rows[] = {
        {"save asking", true, true, false, QFileDialog::AcceptSave, QFileDialog::AnyFile},
        {"save not asking", true, false, false, QFileDialog::AcceptSave, QFileDialog::AnyFile},
        {"open existing", false, false, true, QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
        {"open any", false, false, false, QFileDialog::AcceptOpen, QFileDialog::AnyFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileDialogRequest request;
        request.title = QStringLiteral("Title");
        request.filter = QStringLiteral("Text File (*.txt)");
        request.defaultSuffix = QStringLiteral("txt");
        request.confirmOverwrite = row.confirmOverwrite;
        request.fileMustExist = row.fileMustExist;
        // Never shown, so the test only reads the properties back and needs no user.
        QFileDialog dialog;
        PrepareFileDialog(dialog, request, row.save);
        EXPECT_EQ(dialog.acceptMode(), row.acceptMode);
        EXPECT_EQ(dialog.fileMode(), row.fileMode);
        // Qt's option is the opposite of the request's: it is set when the dialog must not ask.
        EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !row.confirmOverwrite);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Title"));
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Text File (*.txt)")});
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
    }
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// The main window's "Leave out duplicates" box: off (the default) the export is the plain
// one; on, the camera that comes again 5 m off is left out, noted in the report and counted
// in the results window.
TEST_F(ExportCamerasTest, LeavingOutDuplicatesOnlyWhenTheBoxIsTicked)
{
    // 0.00005° of longitude and 0.00002° of latitude from "Camera A", about 3.5 m and 2.2 m, so
    // about 4.1 m in all. The name ending in 000 gives it the speed 0, which does not keep it from
    // being a duplicate.
    AddCameraFile(1, "Fixed_Other_000", "-0.12755, 51.50742, \"Camera A again\"\r\n");
    ASSERT_NE(Export(), ExportCommandOutcome::NotRun);
    const std::string plain = test::ReadBytes(folder / "txt/SpeedCamText.txt");
    // With the box off the second file's camera simply follows as a third record.
    EXPECT_EQ(plain, test::CrLfLines({kHeader}) + kRecords +
                         test::CrLfLines({"-0.12755,51.50742,1,0,0,0"}));
    EXPECT_EQ(state.exportCounters.camerasLeftOut[1], 0);

    state.exportLeaveOutDuplicates = true;
    // The mode is still Replace File, so this pass writes over the plain file and the two can be
    // compared under one name.
    ASSERT_EQ(Export(), ExportCommandOutcome::ResultsValid);
    EXPECT_EQ(test::ReadBytes(folder / "txt/SpeedCamText.txt"),
              test::CrLfLines({kHeader}) + kRecords);
    EXPECT_EQ(state.exportCounters.camerasLeftOut[1], 1);
    // Four cameras were read: 2 exported, 1 left out and "Camera C", which is counted in neither
    // because its coordinates are not valid.
    EXPECT_EQ(state.exportCounters.camerasExported[1], 2);
    bool noted = false;
    // The report may hold other entries too, such as the one for the camera that is not valid, so
    // the reason is looked for among all of them.
    for (const PassReportEntry& entry : state.exportReport.Entries())
        noted = noted || entry.reason == "duplicate of Fixed_Camera_050.asc:1 (4 m)";
    EXPECT_TRUE(noted);

    frmResults window(state, names, store, &mainWindow);
    auto* label = window.findChild<QLabel*>(QStringLiteral("LabelLeftOutDuplicates"));
    ASSERT_NE(label, nullptr);
    // Asked of the label itself, as the window is never shown and isVisible() would be false in
    // any case.
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("Left out as duplicates: 1"));
}

} // namespace
} // namespace rq
