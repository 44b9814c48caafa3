// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/add/frmAdd.h"

#include "localisation/IniFile.h"
#include "localisation/captions/AddCaptions.h"
#include "platform/TextFile.h"
#include "support/TempFolder.h"
#include "ui/MainWindowFixture.h"
#include "ui/common/UiText.h"
#include "ui/main/frmMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace rq {
namespace {

// Drives the add window through real jobs and reads back what a user would see: the figures, the
// buttons and the files added. RequestFor builds the request from the shipped settings and fixture
// files, the window takes it over, and RunToTheEnd keeps events flowing until Result() has a
// value, so the expectations must come after it. The later tests check the captions in three
// languages and the main window's command, where the chosen file has to end up in the unclassified
// list.
std::shared_ptr<const cSettingsClass> ShippedSettings()
{
    return std::make_shared<const cSettingsClass>(
        cSettingsClass::FromText(test::ReadBytes(RQ_SETTINGS_INI)));
}

// The sources keep the order of the fixture names, and the first one is expected to open the
// figures. An empty list gives a request without sources, to which a test can add its own.
AddRequest RequestFor(const test::TempFolder& folder, const std::vector<std::string>& fixtures)
{
    folder.MakeFolder("asc");
    AddRequest request;
    request.targetFolder = folder / "asc";
    request.settings = ShippedSettings();
    for (const std::string& name : fixtures) {
        const std::string path = std::string(RQ_TEST_DATA) + "/" + name;
        request.sources.push_back(AddSource{path, name, SourceFormat::Auto});
    }
    return request;
}

// Runs the window until its job has finished, then closes it.
void RunToTheEnd(frmAdd& window)
{
    window.show();
    // The macro processes events between its checks, so the window can go on working while the
    // test waits, for at most 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window.Result().has_value(), 10000);
}

TEST(frmAdd, AddsShowsTheFiguresAndOffersTheDetails)
{
    test::TempFolder folder;
    cNamesClass names;
    frmAdd window(RequestFor(folder, {"Waypoints.gpx", "Folders.kml"}), names, nullptr, nullptr);
    RunToTheEnd(window);
    const QString figures = window.findChild<QPlainTextEdit*>("TextAddFigures")->toPlainText();
    EXPECT_TRUE(figures.startsWith("Waypoints.gpx: Added 3 Camera(s), 3 File(s)"))
        << figures.toStdString();
    EXPECT_TRUE(figures.contains("Folders.kml: Added 3 Camera(s)")) << figures.toStdString();
    EXPECT_TRUE(figures.endsWith("6 Camera(s)"));
    // Waypoints.gpx accounts for 3 of these, so the other 3 come from Folders.kml.
    EXPECT_EQ(window.FilesAdded().size(), 6u);
    EXPECT_TRUE(window.findChild<QPushButton*>("ButtonDetails")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("ButtonCloseAdd")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("ButtonCancel")->isEnabled());
    EXPECT_FALSE(window.Running());
}

TEST(frmAdd, AFileThatCannotBeReadIsNamedWithItsReason)
{
    test::TempFolder folder;
    const std::string bad = folder.Write("bad.gpx", "<gpx><wpt");
    AddRequest request = RequestFor(folder, {});
    // Added by hand, because RequestFor looks for its fixtures under RQ_TEST_DATA while this file
    // lies in the temporary folder.
    request.sources.push_back(AddSource{bad, "bad.gpx", SourceFormat::Auto});
    cNamesClass names;
    frmAdd window(std::move(request), names, nullptr, nullptr);
    RunToTheEnd(window);
    const QString figures = window.findChild<QPlainTextEdit*>("TextAddFigures")->toPlainText();
    EXPECT_TRUE(figures.startsWith("bad.gpx: Not added: line 1")) << figures.toStdString();
    EXPECT_TRUE(window.FilesAdded().empty());
}

TEST(AddTexts, EveryCaptionInEveryShippedLanguage)
{
    for (const char* language : {"German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        const auto bytes = ReadWholeFile(std::string(RQ_LANGUAGE_FOLDER) + "/" + language + ".ini");
        // An assertion, since the loop below dereferences bytes; the captions use EXPECT so that
        // one run names every missing one of a language.
        ASSERT_TRUE(bytes.has_value());
        for (const CaptionKey& caption : add_caption::kTable) {
            const auto value = ReadIniValue(*bytes, "Radarquill", caption.name);
            EXPECT_TRUE(value && !value->empty()) << caption.name;
        }
    }
    cNamesClass english;
    EXPECT_EQ(ToDisplay(english.Caption(add_caption::kLabelStopped)),
              QStringLiteral("Stopped before the end; the files added so far are complete"));
}

using AddCamerasCommand = test::MainWindowFixture;

TEST_F(AddCamerasCommand, NotInDemonstrationMode)
{
    UseDemoMode(true);
    Open();
    EXPECT_FALSE(Button("ButtonAddCameras")->isEnabled());
    EXPECT_EQ(Button("ButtonAddCameras")->text(), QStringLiteral("Add Cameras\u2026"));
}

// The chosen files are added and their camera files join the unclassified list at once,
// while the entries already classified stay where they are.
TEST_F(AddCamerasCommand, TheNewFilesJoinTheUnclassifiedList)
{
    UseDemoMode(false);
    folder.Write("Settings.ini", test::ReadBytes(RQ_SETTINGS_INI));
    AddCameraFiles({"Fixed_Camera_050.asc"});
    frmMain& window = Open();
    Click("ButtonClassifyFiles");
    ASSERT_EQ(Entries(1), QStringList{"Fixed_Camera_050"});
    // The scripted answer has to be in place before the click that asks for a file.
    dialogs.SetNextFileName(QString::fromStdString(std::string(RQ_TEST_DATA) + "/Garmin.csv"));
    // The add window closes itself once its job is done, as a user would press Close.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* add = window.findChild<frmAdd*>(); add && add->Result())
            add->accept();
    });
    // Nothing waits after the click below, so the window must be closed while Click is still
    // running: the timer looks every 20 ms and accepts only once there is a result.
    closer.start(20);
    Click("ButtonAddCameras");
    EXPECT_EQ(Entries(0), (QStringList{"Garmin_000", "Garmin_050"}));
    EXPECT_EQ(Entries(1), QStringList{"Fixed_Camera_050"});
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_TRUE(dialogs.openRequests[0].filter.contains("*.osm.pbf"));
}

} // namespace
} // namespace rq
