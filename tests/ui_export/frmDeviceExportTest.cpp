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

class DeviceExportWindowTest : public testing::Test, public test::ExportFixture
{
protected:
    DeviceExportWindowTest()
    {
        AddCameraFile(1, "Fixed_Camera_050", test::kThreeCameras);
        EXPECT_TRUE(BuildExportWorkList(state));
        store.Write("ShowResults", "0");
    }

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
        auto window = Window();
        Export(*window, DeviceFormat::GeoJson, target);
        EXPECT_TRUE(window->LastResult().Succeeded());
        EXPECT_EQ(window->LastResult().written, 2u);
    }
    const auto bytes = ReadWholeFile(target);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_NE(bytes->find("\"name\":\"Camera B\""), std::string::npos);
    // The results window's counts and Details... are this export's.
    EXPECT_EQ(state.exportCounters.camerasExported[1], 2);
    EXPECT_EQ(state.exportReport.Count(), 1u);

    auto again = Window();
    EXPECT_EQ(again->findChild<QComboBox*>("DeviceFormatList")->currentIndex(),
              static_cast<int>(DeviceFormat::GeoJson));
    EXPECT_EQ(again->findChild<QLineEdit*>("DeviceTarget")->text().toStdString(), target);
}

TEST_F(DeviceExportWindowTest, LeaveOutDuplicatesLeavesThemOut)
{
    AddCameraFile(1, "Fixed_Camera_060", "-0.12761, 51.50740, \"Camera A again\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(state));
    state.exportLeaveOutDuplicates = true;
    auto window = Window();
    Export(*window, DeviceFormat::GeoJson, folder / "cameras.geojson");
    EXPECT_TRUE(window->LastResult().Succeeded());
    EXPECT_EQ(window->LastResult().written, 2u);
    EXPECT_EQ(window->LastResult().leftOut, 1u);
}

TEST_F(DeviceExportWindowTest, AppendIsOfferedOnlyWhereTheFormatCanAppend)
{
    auto window = Window();
    auto* formats = window->findChild<QComboBox*>("DeviceFormatList");
    auto* append = window->findChild<QRadioButton*>("OptionDeviceAppend");
    for (const DeviceFormatInfo& info : kDeviceFormats) {
        SCOPED_TRACE(std::string(info.name));
        formats->setCurrentIndex(static_cast<int>(info.format));
        EXPECT_EQ(append->isEnabled(), info.appends);
    }
}

TEST_F(DeviceExportWindowTest, GpiIsGreyedWithoutGpsBabel)
{
    auto window = Window("radarquill-no-such-gpsbabel");
    auto* formats = window->findChild<QComboBox*>("DeviceFormatList");
    auto* model = qobject_cast<QStandardItemModel*>(formats->model());
    const QStandardItem* gpi = model->item(static_cast<int>(DeviceFormat::Gpi));
    EXPECT_FALSE(gpi->isEnabled());
    EXPECT_EQ(gpi->toolTip(), "Writing GPI needs GPSBabel (Debian package gpsbabel).");
    formats->setCurrentIndex(static_cast<int>(DeviceFormat::Gpi));
    EXPECT_FALSE(window->findChild<QPushButton*>("ButtonDeviceExport")->isEnabled());
}

TEST_F(DeviceExportWindowTest, AFailureIsSaidAndLeavesTheTarget)
{
    folder.MakeFolder("taken.gpx");
    auto window = Window();
    Export(*window, DeviceFormat::Gpx, folder / "taken.gpx");
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    EXPECT_TRUE(dialogs.messageTexts[0].startsWith("The export failed; every file was left"));
    EXPECT_TRUE(dialogs.messageTexts[0].endsWith(": it is a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.gpx"));

    // No target: said, nothing started.
    window->findChild<QLineEdit*>("DeviceTarget")->clear();
    QTest::mouseClick(window->findChild<QPushButton*>("ButtonDeviceExport"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messageTexts.size(), 2);
    EXPECT_EQ(dialogs.messageTexts[1], "Choose the file or folder to write to.");
}

TEST(DeviceExportTexts, EveryShippedLanguageHasEveryCaption)
{
    for (const char* language : {"German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        const auto bytes = ReadWholeFile(std::string(RQ_LANGUAGE_FOLDER) + "/" + language + ".ini");
        ASSERT_TRUE(bytes.has_value());
        for (const CaptionKey& caption : device_caption::kTable) {
            const auto value = ReadIniValue(*bytes, "Radarquill", caption.name);
            EXPECT_TRUE(value && !value->empty()) << caption.name;
        }
    }
    const cNamesClass english;
    EXPECT_EQ(ToDisplay(english.Caption(device_caption::kCommand)), "Export For Device...");
    EXPECT_EQ(ToDisplay(english.Caption(device_caption::kTarget)), "File or Folder");
}

} // namespace
} // namespace rq
