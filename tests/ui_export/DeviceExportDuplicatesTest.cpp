// SPDX-License-Identifier: GPL-3.0-or-later
// Export For Device with the main window's "Leave out duplicates" on: each format holds what
// `radarquill-cli export --format F --drop-duplicates` writes for the same collection, the
// results window counts what was left out and Details... names each one with its camera.
#include "ui/export/frmDeviceExport.h"

#include "Cli.h"
#include "ExportFixture.h"
#include "export/ExportWorkList.h"
#include "support/ScriptedDialogs.h"
#include "ui/export/ExportCameras.h"
#include "ui/export/frmResults.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace rq {
namespace {

// Two planted duplicates (3 m and 4 m off, same type, directions 5° apart or none) and a near
// pair 3 m apart that watch opposite carriageways, which must both stay.
constexpr std::string_view kCameras = "4.50000, 52.00000, \"A\", 1, 90\r\n"
                                      "4.50005, 52.00000, \"A again\", 1, 95\r\n"
                                      "4.60000, 52.10000, \"B north\", 1, 0\r\n"
                                      "4.60000, 52.10003, \"B south\", 1, 180\r\n"
                                      "5.00000, 52.50000, \"C\"\r\n";
// The same type from another source, without a speed: C stays, this one goes.
constexpr std::string_view kOtherSource = "5.00000, 52.50004, \"C again\"\r\n";

// One row of the Details... table in column order. DetailsRows fills it by position, so the
// members must stay in the order of columns 0, 1 and 2.
struct LeftOut
{
    std::string file;
    // Kept as the text the cell shows; the count starts at 1, so "A again", second in its file,
    // reads "2".
    std::string line;
    // Names the camera that was kept as file:line, followed by the distance to it in metres.
    std::string reason;
};

class DeviceExportDuplicatesTest : public testing::Test, public test::ExportFixture
{
protected:
    DeviceExportDuplicatesTest()
    {
        // The two files give type 1 six cameras, five here and one below. The speed 50 of the text
        // export comes from the file name's ending, as the lines themselves hold only a direction.
        AddCameraFile(1, "Fixed_Camera_050", kCameras);
        AddCameraFile(1, "Fixed_Camera_000", kOtherSource);
        // Has to follow both AddCameraFile calls, because the work list is built from the
        // catalogue they fill. EXPECT is used because googletest's ASSERT macros cannot be used in
        // a constructor.
        EXPECT_TRUE(BuildExportWorkList(state));
        store.Write("ShowResults", "0");
        // Each side writes into its own folder, so both can use the same file name and FilesIn can
        // compare them name by name.
        folder.MakeFolder("window");
        folder.MakeFolder("batch");
        // The batch command reads this store and not the fixture's, so normal mode has to be set
        // here a second time.
        cliStore.Write("DemoMode", "0");
    }

    // Runs the window's export to its end.
    void ExportFromWindow(DeviceFormat format, const std::string& target)
    {
        frmDeviceExport window(state, names, store, dialogs, &mainWindow);
        // The list's rows follow the order of the DeviceFormat values, which is why the enum value
        // serves as the row.
        window.findChild<QComboBox*>("DeviceFormatList")->setCurrentIndex(static_cast<int>(format));
        window.findChild<QLineEdit*>("DeviceTarget")->setText(QString::fromStdString(target));
        // The spy has to be connected before the click, or the signal could be missed.
        QSignalSpy ended(&window, &frmDeviceExport::ExportEnded);
        QTest::mouseClick(window.findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
        // Waiting runs the event loop, in which the export gets to its end; after ten seconds
        // without the signal the wait gives up. An ASSERT here leaves only this helper, so the
        // calling test goes on to its own checks.
        ASSERT_TRUE(ended.wait(10000));
        ASSERT_TRUE(window.LastResult().Succeeded())
            << DeviceExportFailureText(window.LastResult());
    }

    // Runs the command line inside the test process and returns its exit code. The arguments start
    // at the options of `export`; the program folder and the command name are put in front of
    // them.
    int ExportFromBatch(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--program-folder", folder.Path(), "export"});
        std::ostringstream out;
        // The stream outlives the call so that a failing assertion can print it. Emptying it first
        // keeps the errors of an earlier format out of that message.
        cliErrors.str("");
        return cli::RunCli(arguments, "/nonexistent", cliStore, out, cliErrors);
    }

    // What the results window's Details... lists, as the user reads it.
    std::vector<LeftOut> DetailsRows()
    {
        frmResults results(state, names, store, &mainWindow);
        auto* details = results.findChild<QPushButton*>("ButtonDetails");
        // The function returns a value, which rules out ASSERT here.
        EXPECT_TRUE(details->isEnabled());
        std::vector<LeftOut> rows;
        // Has to be queued before the click: the click opens a modal report and does not return
        // until that closes, so the table can only be read from inside the report's own event
        // loop.
        QTimer::singleShot(0, [&rows] {
            // When no report opened, the rows stay empty and the caller's check of their number
            // fails.
            QWidget* report = QApplication::activeModalWidget();
            if (report == nullptr)
                return;
            const QAbstractItemModel* model =
                report->findChild<QTableView*>("TableReport")->model();
            for (int r = 0; r < model->rowCount(); ++r)
                rows.push_back({model->index(r, 0).data().toString().toStdString(),
                                model->index(r, 1).data().toString().toStdString(),
                                model->index(r, 2).data().toString().toStdString()});
            // Ends the modal loop; without this the click below would never return.
            report->close();
        });
        QTest::mouseClick(details, Qt::LeftButton);
        return rows;
    }

    // The results window and its Details... after an export with the box on.
    void ExpectTheTwoLeftOut()
    {
        // Index 1 is the type list both files are in. The six cameras divide into 2 left out and 4
        // exported.
        EXPECT_EQ(state.exportCounters.camerasLeftOut[1], 2);
        EXPECT_EQ(state.exportCounters.camerasExported[1], 4);
        {
            // The scope closes this window before DetailsRows opens one of its own.
            frmResults results(state, names, store, &mainWindow);
            auto* label = results.findChild<QLabel*>("LabelLeftOutDuplicates");
            ASSERT_NE(label, nullptr);
            // The window is never shown, so isVisible() would be false either way; isHidden()
            // tells whether the label itself was hidden.
            EXPECT_FALSE(label->isHidden());
            EXPECT_EQ(label->text(), "Left out as duplicates: 2");
        }
        const std::vector<LeftOut> rows = DetailsRows();
        // Stops here on any other number, as the lines below index both rows.
        ASSERT_EQ(rows.size(), 2u);
        // The row of the 000 file comes first although that file was added second.
        EXPECT_TRUE(rows[0].file.ends_with("Fixed_Camera_000.asc")) << rows[0].file;
        EXPECT_EQ(rows[0].line, "1");
        EXPECT_EQ(rows[0].reason, "duplicate of Fixed_Camera_050.asc:5 (4 m)");
        EXPECT_TRUE(rows[1].file.ends_with("Fixed_Camera_050.asc")) << rows[1].file;
        EXPECT_EQ(rows[1].line, "2");
        // 0.00005° of longitude at 52° north is about 3.4 m, given as 3 m.
        EXPECT_EQ(rows[1].reason, "duplicate of Fixed_Camera_050.asc:1 (3 m)");
    }

    // Reads an export target into a map from bare file name to bytes, whether the format writes
    // one file or a folder of them. Leaving the folder out of the key lets window/ and batch/
    // compare equal.
    static std::map<std::string, std::string> FilesIn(const std::string& path)
    {
        std::map<std::string, std::string> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                files[entry.path().filename().string()] = test::ReadBytes(entry.path().string());
        } else {
            files[std::filesystem::path(path).filename().string()] = test::ReadBytes(path);
        }
        return files;
    }

    test::ScriptedDialogs dialogs;
    // Kept apart from the window's store, so what the window remembers of its format and target
    // cannot reach the batch run.
    MemoryUserSettingsStore cliStore;
    std::ostringstream cliErrors;
};

TEST_F(DeviceExportDuplicatesTest, TheBoxLeavesOutWhatTheBatchCommandLeavesOut)
{
    // Set once for all formats. Each round expects 2 left out again, not 4, so the counters have
    // to start over with each export.
    state.exportLeaveOutDuplicates = true;
    for (const DeviceFormat format : {DeviceFormat::Gpx, DeviceFormat::Ov2, DeviceFormat::GarminCsv,
                                      DeviceFormat::Kml, DeviceFormat::GeoJson}) {
        // Indexed by the enum value, so the table must keep the order of DeviceFormat.
        const DeviceFormatInfo& info = kDeviceFormats[static_cast<std::size_t>(format)];
        SCOPED_TRACE(std::string(info.name));
        // A format that writes a folder gets a bare name, the others a name with their extension.
        const std::string name =
            std::string(info.name) + std::string(info.folderTarget ? "" : info.extension);
        const std::string windowTarget = folder / ("window/" + name);
        const std::string batchTarget = folder / ("batch/" + name);
        ExportFromWindow(format, windowTarget);
        ASSERT_EQ(ExportFromBatch({"--format", std::string(info.name), "--save-as", batchTarget,
                                   "--drop-duplicates", "-q", "--no-results-file"}),
                  0)
            << cliErrors.str();

        const auto written = FilesIn(windowTarget);
        // Equality alone is not enough: two missing files also compare equal, so the content is
        // looked at below.
        EXPECT_EQ(written, FilesIn(batchTarget));
        // The kept cameras are there, the two left out are not, in whichever format.
        std::string all;
        // A folder format may spread the cameras over several files, so the names are looked for
        // in all of them joined.
        for (const auto& [file, bytes] : written)
            all += bytes;
        for (const char* kept : {"A", "B north", "B south", "C"})
            EXPECT_NE(all.find(kept), std::string::npos) << kept;
        EXPECT_EQ(all.find("A again"), std::string::npos);
        EXPECT_EQ(all.find("C again"), std::string::npos);

        ExpectTheTwoLeftOut();
    }
}

// The main window's text export with the same box: the same cameras left out, the same file
// the batch command writes.
TEST_F(DeviceExportDuplicatesTest, TheTextExportLeavesOutTheSame)
{
    state.exportLeaveOutDuplicates = true;
    ASSERT_EQ(ExportCameras(&mainWindow, state, names, store, dialogs),
              ExportCommandOutcome::ResultsValid);
    // Without --format the batch command writes the speed camera text file.
    ASSERT_EQ(ExportFromBatch({"--save-as", folder / "batch/SpeedCamText.txt", "--drop-duplicates",
                               "-q", "--no-results-file"}),
              0)
        << cliErrors.str();
    const std::string written = test::ReadBytes(TextFolder() + "/SpeedCamText.txt");
    EXPECT_EQ(written, test::ReadBytes(folder / "batch/SpeedCamText.txt"));
    // The header and the 4 kept cameras. Both B cameras stay, with directions 0 and 180; "C" has
    // no direction and gets 0,0 in the last two columns.
    EXPECT_EQ(written,
              test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.50000,52.00000,1,50,1,90",
                               "4.60000,52.10000,1,50,1,0", "4.60000,52.10003,1,50,1,180",
                               "5.00000,52.50000,1,50,0,0"}));
    ExpectTheTwoLeftOut();
}

TEST_F(DeviceExportDuplicatesTest, WithTheBoxOffNothingIsLeftOut)
{
    // The tests above switch the box on themselves, so this also holds the default to off.
    ASSERT_FALSE(state.exportLeaveOutDuplicates);
    // One format that writes a single file and one that writes a folder.
    for (const DeviceFormat format : {DeviceFormat::Gpx, DeviceFormat::Ov2}) {
        const DeviceFormatInfo& info = kDeviceFormats[static_cast<std::size_t>(format)];
        SCOPED_TRACE(std::string(info.name));
        const std::string name =
            std::string(info.name) + std::string(info.folderTarget ? "" : info.extension);
        ExportFromWindow(format, folder / ("window/" + name));
        ASSERT_EQ(ExportFromBatch({"--format", std::string(info.name), "--save-as",
                                   folder / ("batch/" + name), "-q", "--no-results-file"}),
                  0)
            << cliErrors.str();
        const auto written = FilesIn(folder / ("window/" + name));
        EXPECT_EQ(written, FilesIn(folder / ("batch/" + name)));
        std::string all;
        for (const auto& [file, bytes] : written)
            all += bytes;
        EXPECT_NE(all.find("A again"), std::string::npos);
        EXPECT_NE(all.find("C again"), std::string::npos);
        EXPECT_EQ(state.exportCounters.camerasLeftOut[1], 0);
        // All 5 cameras of the first file and the 1 of the second.
        EXPECT_EQ(state.exportCounters.camerasExported[1], 6);
        frmResults results(state, names, store, &mainWindow);
        // With nothing left out the line is hidden, not shown with a 0.
        EXPECT_TRUE(results.findChild<QLabel*>("LabelLeftOutDuplicates")->isHidden());
    }
}

} // namespace
} // namespace rq
