// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmDeviceExport.h"

#include "ExportFixture.h"
#include "export/ExportWorkList.h"
#include "localisation/IniFile.h"
#include "localisation/captions/DeviceCaptions.h"
#include "platform/TextFile.h"
#include "support/ScriptedDialogs.h"
#include "ui/common/UiText.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <filesystem>

namespace rq {
namespace {

// Drives the Export For Device window through its own widgets: format list, target field, mode
// buttons and Export button. Scripted dialogs stand in for the user's answers and record what was
// asked, and ExportEnded tells a test that the export is over. The tests then read LastResult, the
// files written, and the settings store, through which a later window gets the format and target
// of the one before. The work list has to be built before an export and again after a camera file
// is added.
class DeviceExportWindowTest : public testing::Test, public test::ExportFixture
{
protected:
    DeviceExportWindowTest()
    {
        AddCameraFile(1, "Fixed_Camera_050", test::kThreeCameras);
        EXPECT_TRUE(BuildExportWorkList(state));
        // The export must not be followed by a results window, which nobody would close.
        store.Write("ShowResults", "0");
    }

    // Each call makes a new window on the same state and store. The argument is the name of the
    // GPSBabel program to look for, which a test can replace by one that does not exist.
    std::unique_ptr<frmDeviceExport> Window(std::string gpsBabel = "gpsbabel")
    {
        return std::make_unique<frmDeviceExport>(state, names, store, dialogs, &mainWindow,
                                                 std::move(gpsBabel));
    }

    // Chooses the format and target and runs the export to its end.
    static void Export(frmDeviceExport& window, DeviceFormat format, const std::string& target)
    {
        window.findChild<QComboBox*>("DeviceFormatList")->setCurrentIndex(static_cast<int>(format));
        window.findChild<QLineEdit*>("DeviceTarget")->setText(QString::fromStdString(target));
        // Connected before the click so that the signal cannot be missed; the wait below then runs
        // the event loop in which the export ends.
        QSignalSpy ended(&window, &frmDeviceExport::ExportEnded);
        QTest::mouseClick(window.findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(10000));
    }

    test::ScriptedDialogs dialogs;
};

TEST_F(DeviceExportWindowTest, WritesTheChosenFormatAndRemembersFormatAndTarget)
{
    const std::string target = folder / "cameras.geojson";
    {
        // The window is closed at the end of this scope, so what `again` shows below can only come
        // from the settings store.
        auto window = Window();
        Export(*window, DeviceFormat::GeoJson, target);
        EXPECT_TRUE(window->LastResult().Succeeded());
        // Three cameras are in the file, but "Camera C" has coordinates that are not valid.
        EXPECT_EQ(window->LastResult().written, 2u);
    }
    const auto bytes = ReadWholeFile(target);
    ASSERT_TRUE(bytes) << bytes.Message();
    EXPECT_NE(bytes->find("\"name\":\"Camera B\""), std::string::npos);
    // The results window's counts and Details... are this export's.
    EXPECT_EQ(state.exportCounters.camerasExported[1], 2);
    // The one entry is the camera that could not be exported.
    EXPECT_EQ(state.exportReport.Count(), 1u);

    // Nothing is chosen in this window: format and target must be there from the start.
    auto again = Window();
    EXPECT_EQ(again->findChild<QComboBox*>("DeviceFormatList")->currentIndex(),
              static_cast<int>(DeviceFormat::GeoJson));
    EXPECT_EQ(again->findChild<QLineEdit*>("DeviceTarget")->text().toStdString(), target);
}

TEST_F(DeviceExportWindowTest, LeaveOutDuplicatesLeavesThemOut)
{
    // 0.00001° of longitude from "Camera A", less than a metre.
    AddCameraFile(1, "Fixed_Camera_060", "-0.12761, 51.50740, \"Camera A again\"\r\n");
    // The fixture built the work list before this file was added, so it has to be built again for
    // the export to see it.
    ASSERT_TRUE(BuildExportWorkList(state));
    state.exportLeaveOutDuplicates = true;
    auto window = Window();
    Export(*window, DeviceFormat::GeoJson, folder / "cameras.geojson");
    EXPECT_TRUE(window->LastResult().Succeeded());
    // Of four cameras 2 are written, 1 is left out as a duplicate and 1 is not valid.
    EXPECT_EQ(window->LastResult().written, 2u);
    EXPECT_EQ(window->LastResult().leftOut, 1u);
}

// The window's own box shows the main window's setting and changes it: what it shows is what
// the export does; it cannot change while an export runs.
TEST_F(DeviceExportWindowTest, ItsLeaveOutDuplicatesBoxIsTheSettingTheExportFollows)
{
    AddCameraFile(1, "Fixed_Camera_060", "-0.12761, 51.50740, \"Camera A again\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(state));
    // Starting from both values shows that the box follows the setting and does not merely start
    // with a fixed one.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "on before" : "off before");
        // Set before the window is made, since the box takes its first state from it.
        state.exportLeaveOutDuplicates = before;
        auto window = Window();
        auto* box = window->findChild<QCheckBox*>("CheckDeviceLeaveOutDuplicates");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Leave out duplicates");
        EXPECT_FALSE(box->toolTip().isEmpty());
        EXPECT_EQ(box->isChecked(), before);
        Export(*window, DeviceFormat::GeoJson, folder / "cameras.geojson");
        EXPECT_EQ(window->LastResult().leftOut, before ? 1u : 0u);
        // Without leaving out, the duplicate is the third camera written.
        EXPECT_EQ(window->LastResult().written, before ? 2u : 3u);

        box->click();
        // The click changes the shared setting at once, before any export runs.
        EXPECT_EQ(state.exportLeaveOutDuplicates, !before);
        window->findChild<QComboBox*>("DeviceFormatList")
            ->setCurrentIndex(static_cast<int>(DeviceFormat::GeoJson));
        // A new spy for the second export of the same window; the first one belonged to the helper
        // and is gone.
        QSignalSpy ended(window.get(), &frmDeviceExport::ExportEnded);
        QTest::mouseClick(window->findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
        // Still inside the same turn of the event loop, so the export has started but cannot have
        // ended: the box must be locked already.
        EXPECT_FALSE(box->isEnabled());
        ASSERT_TRUE(ended.wait(10000));
        EXPECT_TRUE(box->isEnabled());
        // The same cameras and the same target give the opposite result, so the export followed
        // the click and not the value the window was opened with.
        EXPECT_EQ(window->LastResult().leftOut, before ? 0u : 1u);
    }
}

TEST_F(DeviceExportWindowTest, AppendIsOfferedOnlyWhereTheFormatCanAppend)
{
    auto window = Window();
    auto* formats = window->findChild<QComboBox*>("DeviceFormatList");
    auto* append = window->findChild<QRadioButton*>("OptionDeviceAppend");
    for (const DeviceFormatInfo& info : kDeviceFormats) {
        SCOPED_TRACE(std::string(info.name));
        formats->setCurrentIndex(static_cast<int>(info.format));
        // Goes through the whole format table, so a new format is checked here without a change to
        // the test.
        EXPECT_EQ(append->isEnabled(), info.appends);
    }
}

TEST_F(DeviceExportWindowTest, GpiIsGreyedWithoutGpsBabel)
{
    // A program name that no search will find gives the case of a computer without GPSBabel.
    auto window = Window("radarquill-no-such-gpsbabel");
    auto* formats = window->findChild<QComboBox*>("DeviceFormatList");
    // A QComboBox uses a QStandardItemModel unless it is given another; single rows can only be
    // greyed through its items.
    auto* model = qobject_cast<QStandardItemModel*>(formats->model());
    const QStandardItem* gpi = model->item(static_cast<int>(DeviceFormat::Gpi));
    EXPECT_FALSE(gpi->isEnabled());
    EXPECT_EQ(gpi->toolTip(), "Writing GPI needs GPSBabel (Debian package gpsbabel).");
    // Greying a row stops the user but not setCurrentIndex, so the format can still be the current
    // one, and the Export button has to be off as well.
    formats->setCurrentIndex(static_cast<int>(DeviceFormat::Gpi));
    EXPECT_FALSE(window->findChild<QPushButton*>("ButtonDeviceExport")->isEnabled());
}

TEST_F(DeviceExportWindowTest, AFailureIsSaidAndLeavesTheTarget)
{
    // A folder under the target's name makes the export fail.
    folder.MakeFolder("taken.gpx");
    auto window = Window();
    Export(*window, DeviceFormat::Gpx, folder / "taken.gpx");
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    EXPECT_TRUE(dialogs.messageTexts[0].startsWith("The export failed; every file was left"));
    // The message ends with the reason, which here comes from the folder in the way.
    EXPECT_TRUE(dialogs.messageTexts[0].endsWith(": it is a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.gpx"));

    // No target: said, nothing started.
    window->findChild<QLineEdit*>("DeviceTarget")->clear();
    QTest::mouseClick(window->findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
    // The first message is still in the list, so the new one is the second.
    ASSERT_EQ(dialogs.messageTexts.size(), 2);
    EXPECT_EQ(dialogs.messageTexts[1], "Choose the file or folder to write to.");
}

// Save As asks for the target when Export is pressed, beside the one shown and with a new
// name, as the main export's Save File As proposes "SpeedCamText - New"; the save dialog asks
// before a file is overwritten. What was shown is left as it was.
TEST_F(DeviceExportWindowTest, SaveAsAsksForTheTargetBesideTheOneShown)
{
    struct Row
    {
        // Each row gives the format, the target shown in the field and the name the save dialog
        // must propose for it.
        DeviceFormat format;
        const char* shown;
        const char* proposed;
    };
    // clang-format off
    const Row rows[] = {
        {DeviceFormat::Gpx, "trip.gpx", "trip - New.gpx"},
        // After a Save As, the next proposes its name again.
        {DeviceFormat::Kml, "trip - New.kml", "trip - New.kml"},
        {DeviceFormat::GeoJson, "", "cameras - New.geojson"},
        // Sygic reads its database by its own name only.
        {DeviceFormat::Sygic, "offlinespeedcams.dat", "offlinespeedcams.dat"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.proposed);
        // An empty name stays an empty target; joined with the folder it would turn into the
        // folder's own path.
        const std::string shown = *row.shown ? folder / row.shown : std::string();
        if (!shown.empty())
            folder.Write(row.shown, "as it was");
        folder.MakeFolder("new");
        // In another folder than the target shown, so that the shown file and the one written can
        // be told apart even where both have the same name.
        const std::string chosen = folder / (std::string("new/") + row.proposed);
        // The dialogs serve all rows, so the earlier requests are removed for the check on exactly
        // one.
        dialogs.saveRequests.clear();
        dialogs.SetNextFileName(QString::fromStdString(chosen));
        {
            auto window = Window();
            window->findChild<QRadioButton*>("OptionDeviceSaveAs")->setChecked(true);
            Export(*window, row.format, shown);
            EXPECT_TRUE(window->LastResult().Succeeded());
            // After the export the field shows the file chosen in the dialog and no longer the one
            // that was shown.
            EXPECT_EQ(window->findChild<QLineEdit*>("DeviceTarget")->text().toStdString(), chosen);
        }
        ASSERT_EQ(dialogs.saveRequests.size(), 1u);
        const FileDialogRequest& asked = dialogs.saveRequests[0];
        EXPECT_TRUE(asked.confirmOverwrite);
        EXPECT_EQ(asked.proposedName.toStdString(), row.proposed);
        // The dialog starts in the folder of the target shown; without a target there is no folder
        // to propose.
        EXPECT_EQ(asked.folder.toStdString(), shown.empty() ? "" : folder.Path());
        EXPECT_TRUE(std::filesystem::is_regular_file(chosen));
        if (!shown.empty()) {
            EXPECT_EQ(test::ReadBytes(shown), "as it was");
        }
        // The target chosen is the one remembered.
        EXPECT_EQ(store.Read(kSettingDeviceTarget), chosen);
        // The next row starts with new/ empty again.
        std::filesystem::remove_all(folder / "new");
    }

    // Cancelled: nothing is written, nothing starts, the target shown stays.
    auto window = Window();
    window->findChild<QRadioButton*>("OptionDeviceSaveAs")->setChecked(true);
    window->findChild<QLineEdit*>("DeviceTarget")->setText("kept.gpx");
    dialogs.SetNextFileName(std::nullopt);
    QSignalSpy ended(window.get(), &frmDeviceExport::ExportEnded);
    QTest::mouseClick(window->findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
    // The dialog is answered during the click, so an export that had started would already be
    // running here and no wait is needed.
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(window->findChild<QLineEdit*>("DeviceTarget")->text(), "kept.gpx");
    EXPECT_TRUE(dialogs.messageTexts.isEmpty());
}

// A folder format's Save As asks for the folder; the folder dialog asks nothing, so the window
// asks before replacing the files of this format the folder holds, naming them. No leaves them.
TEST_F(DeviceExportWindowTest, SaveAsIntoAFolderAsksBeforeReplacingItsFiles)
{
    // Index 1 is the type the fixture's cameras are in. The name comes from the captions, so the
    // test does not depend on their wording.
    const std::string base = TypeFolderFiles::BaseNames(TypeCaptionsOf(names))[1];
    const std::string old = folder.Write("tomtom/" + base + ".ov2", "old points");
    folder.Write("tomtom/notes.txt", "mine");
    // No has to come first: it leaves "old points" in place for the Yes round to replace.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        dialogs.questions.clear();
        dialogs.SetNextFileName(QString::fromStdString(folder / "tomtom"));
        dialogs.SetNextAnswer(yes);
        auto window = Window();
        window->findChild<QRadioButton*>("OptionDeviceSaveAs")->setChecked(true);
        window->findChild<QComboBox*>("DeviceFormatList")
            ->setCurrentIndex(static_cast<int>(DeviceFormat::Ov2));
        window->findChild<QLineEdit*>("DeviceTarget")
            ->setText(QString::fromStdString(folder / "x"));
        QSignalSpy ended(window.get(), &frmDeviceExport::ExportEnded);
        // Clicked directly and not through Export, which expects every click to end in an export;
        // after No there is none.
        QTest::mouseClick(window->findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
        // This list is not emptied between the rounds, so it grows from 1 to 2; the questions are
        // emptied and stay at 1.
        ASSERT_EQ(dialogs.folderRequests.size(), yes ? 2u : 1u);
        // The export would make the folder shown: the dialog starts in the one holding it.
        EXPECT_EQ(dialogs.folderRequests.back().folder.toStdString(), folder.Path());
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(dialogs.questions[0].startsWith("This folder already holds files of this "
                                                    "format. Replace them?"));
        EXPECT_TRUE(dialogs.questions[0].contains(QString::fromStdString(base + ".ov2")));
        // Only files the export would replace are named; the user's own notes are not among them.
        EXPECT_FALSE(dialogs.questions[0].contains("notes.txt"));
        if (yes) {
            ASSERT_TRUE(ended.wait(10000));
            EXPECT_TRUE(window->LastResult().Succeeded());
            EXPECT_NE(test::ReadBytes(old), "old points");
        } else {
            EXPECT_FALSE(window->Running());
            EXPECT_EQ(test::ReadBytes(old), "old points");
            // After No the field must not have taken over the folder chosen in the dialog.
            EXPECT_EQ(window->findChild<QLineEdit*>("DeviceTarget")->text().toStdString(),
                      folder / "x");
        }
        // Holds after Yes as well: the export replaces its own files and leaves the rest of the
        // folder alone.
        EXPECT_EQ(test::ReadBytes(folder / "tomtom/notes.txt"), "mine");
    }
    // Into a folder that holds none of them: nothing to ask.
    dialogs.questions.clear();
    folder.MakeFolder("fresh");
    dialogs.SetNextFileName(QString::fromStdString(folder / "fresh"));
    auto window = Window();
    window->findChild<QRadioButton*>("OptionDeviceSaveAs")->setChecked(true);
    Export(*window, DeviceFormat::Ov2, folder / "x");
    EXPECT_TRUE(window->LastResult().Succeeded());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(std::filesystem::exists(folder / ("fresh/" + base + ".ov2")));
}

// Browse picks the target of Replace and Append; Replace itself says that a file there is
// replaced, so its save dialog asks nothing, and Append takes only a file that is there. Save
// As asks when exporting: no Browse.
TEST_F(DeviceExportWindowTest, BrowseFollowsTheMode)
{
    auto window = Window();
    window->findChild<QComboBox*>("DeviceFormatList")
        ->setCurrentIndex(static_cast<int>(DeviceFormat::Gpx));
    auto* browse = window->findChild<QPushButton*>("ButtonDeviceBrowse");
    dialogs.SetNextFileName(QString::fromStdString(folder / "chosen.gpx"));
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    // No mode was chosen before this click, so it also shows that the window opens in Replace
    // mode.
    EXPECT_FALSE(dialogs.saveRequests[0].confirmOverwrite);
    EXPECT_EQ(window->findChild<QLineEdit*>("DeviceTarget")->text().toStdString(),
              folder / "chosen.gpx");

    window->findChild<QRadioButton*>("OptionDeviceAppend")->setChecked(true);
    // The same button now uses the open dialog, which only offers files that exist.
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(dialogs.openRequests.size(), 1u);

    window->findChild<QRadioButton*>("OptionDeviceSaveAs")->setChecked(true);
    // The button must come back when the mode changes again, so both directions are checked.
    EXPECT_FALSE(browse->isEnabled());
    window->findChild<QRadioButton*>("OptionDeviceReplace")->setChecked(true);
    EXPECT_TRUE(browse->isEnabled());

    // A folder format browses for a folder.
    window->findChild<QComboBox*>("DeviceFormatList")
        ->setCurrentIndex(static_cast<int>(DeviceFormat::GarminCsv));
    dialogs.SetNextFileName(QString::fromStdString(folder / "garmin"));
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    // It starts in the folder of the GPX file shown before.
    EXPECT_EQ(dialogs.folderRequests[0].folder.toStdString(), folder.Path());
    EXPECT_EQ(window->findChild<QLineEdit*>("DeviceTarget")->text().toStdString(),
              folder / "garmin");
}

TEST(DeviceExportTexts, EveryShippedLanguageHasEveryCaption)
{
    for (const char* language : {"German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        // The language files read are those the program ships, not copies made for the test.
        const auto bytes = ReadWholeFile(std::string(RQ_LANGUAGE_FOLDER) + "/" + language + ".ini");
        ASSERT_TRUE(bytes) << bytes.Message();
        for (const CaptionKey& caption : device_caption::kTable) {
            const auto value = ReadIniValue(*bytes, "Radarquill", caption.name);
            // A key that is missing and one that is there without a text both fail, each under its
            // caption name.
            EXPECT_TRUE(value && !value->empty()) << caption.name;
        }
    }
    // No language is set, so the captions are the built-in English ones.
    const cNamesClass english;
    EXPECT_EQ(ToDisplay(english.Caption(device_caption::kCommand)), "Export For Device...");
    EXPECT_EQ(ToDisplay(english.Caption(device_caption::kTarget)), "File or Folder");
}

} // namespace
} // namespace rq
