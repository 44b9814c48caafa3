// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmExport.h"

#include "ExportFixture.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace rq {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// Lower bounds measured outside the window can come a little short of the window's own.
constexpr auto kSlack = 2ms;

// Drives the modal export window over camera files and checks its pacing, its captions and layout,
// and how a pass ends. The tests that run a pass first fill the fixture through AddFiles(),
// because the window works from the list in state, and then call exec(), which returns once the
// window has closed. Run() does the second half for tests that look at timing or outcome, and
// leaves the bar's values and moments in members for them to compare. Tests that act during the
// pass build the window themselves and hook in through ProgressShown or a zero timer.
class frmExportTest : public ::testing::Test, public test::ExportFixture
{
protected:
    // Writes the files before it builds the work list, which is made from them. It returns void
    // because ASSERT_TRUE can only stand in such a function; a failure there leaves this helper,
    // not the calling test.
    void AddFiles(int count)
    {
        for (int i = 1; i <= count; ++i)
            AddCameraFile(1, "Fixed_Camera_0" + std::to_string(i) + "0", test::kThreeCameras);
        ASSERT_TRUE(BuildExportWorkList(state));
    }
    // Runs the window on target, noting the bar's values and when each was shown.
    bool Run(const std::string& target)
    {
        frmExport window(state, names, store, &mainWindow);
        window.SetExportFileName(target);
        // Connected without a context object, the lambda runs directly inside the signal, so the
        // time noted is that of the drawing and not of a later event loop turn. The two vectors
        // grow together, and a second Run() in the same test adds to them.
        QObject::connect(&window, &frmExport::ProgressShown, [&](int value) {
            values.push_back(value);
            times.push_back(Clock::now());
        });
        // Taken right before exec(), so the first interval also holds the time the window needs to
        // open. That can only lengthen it, which is why the tests set lower bounds.
        started = Clock::now();
        window.exec();
        closed = Clock::now();
        return window.ExportResultsValid();
    }

    std::vector<int> values;
    std::vector<Clock::time_point> times;
    Clock::time_point started{};
    Clock::time_point closed{};
};

TEST_F(frmExportTest, PacesEveryStepAndShowsTheFullBarForHalfASecond)
{
    AddFiles(3);
    EXPECT_TRUE(Run(SpeedCameraTextFile(state)));
    // 200 steps of the bar over 3 files give 66.7, 133.3 and 200, rounded to 67, 133 and 200.
    EXPECT_EQ(values, (std::vector<int>{67, 133, 200}));
    // 200 ms shared by 3 files is 66.7 ms a file; less the slack, each gap must exceed 64.7 ms.
    const auto step = std::chrono::duration<double, std::milli>(200.0 / 3) - kSlack;
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GT(times[0] - started, step);
    EXPECT_GT(times[1] - times[0], step);
    EXPECT_GT(times[2] - times[1], step);
    EXPECT_GT(closed - times[2], 500ms - kSlack);
    // Two cameras from each of the three files: the third one in kThreeCameras is skipped, so 6
    // and not 9.
    EXPECT_EQ(state.exportCounters.camerasExported[1], 6);
}

TEST_F(frmExportTest, ALongListRedrawsOnlyChangedValuesAtMost30TimesASecond)
{
    AddFiles(900); // 4.5 files a step of the bar
    EXPECT_TRUE(Run(SpeedCameraTextFile(state)));
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 200) << "the full bar is drawn before the pause";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // adjacent_find() returns end() when no two neighbours are equal, so together with the sorted
    // check the values must rise strictly.
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()) << "drawn twice";
    // The gap before the last value is left out, since the full bar has to be shown even if the
    // previous redraw is less than 33 ms old.
    for (std::size_t i = 1; i + 1 < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 33ms - kSlack) << "redraw " << i;
    // The minimum delays still hold: the whole pass takes at least its 200 ms.
    EXPECT_GT(times.back() - started, 200ms - kSlack);
    EXPECT_GT(closed - times.back(), 500ms - kSlack);
}

TEST_F(frmExportTest, OneFileJumpsToTheFullBarAfter200Milliseconds)
{
    AddFiles(1);
    EXPECT_TRUE(Run(SpeedCameraTextFile(state)));
    // One file is the whole work, so no value below 200 appears and the full 200 ms of delay fall
    // before this single step.
    EXPECT_EQ(values, std::vector<int>{200});
    EXPECT_GT(times[0] - started, 200ms - kSlack);
}

TEST_F(frmExportTest, WritesTheResultsFileWhenSaveResultsIsOn)
{
    AddFiles(1);
    const std::string results = ExportResultsFile(state);
    EXPECT_TRUE(Run(SpeedCameraTextFile(state)));
    EXPECT_NE(test::ReadBytes(results).find("Total Files and Cameras"), std::string::npos);

    // Replaces what the first run wrote, so that a second write by the window would show. With the
    // setting at 0 the pass itself still succeeds.
    folder.Write("Export Results.txt", "older");
    SaveUserSetting(store, kSettingSaveResults, "0");
    EXPECT_TRUE(Run(SpeedCameraTextFile(state)));
    EXPECT_EQ(test::ReadBytes(results), "older");
}

TEST_F(frmExportTest, AFailedPassLeavesResultsInvalidAndStillPausesBeforeClosing)
{
    AddFiles(2);
    folder.Write("Export Results.txt", "older");
    // Nothing creates the folder "missing", so the target cannot be written.
    EXPECT_FALSE(Run(folder / "missing/SpeedCamText.txt"));
    EXPECT_EQ(test::ReadBytes(ExportResultsFile(state)), "older");
    // Measured from the start, because a failed pass need not show a value and times may be empty.
    EXPECT_GT(closed - started, 500ms - kSlack);
}

TEST_F(frmExportTest, ACloseRequestDoesNotCancelThePass)
{
    AddFiles(3);
    frmExport window(state, names, store, &mainWindow);
    window.SetExportFileName(SpeedCameraTextFile(state));
    int steps = 0;
    // Both requests arrive in the middle of the pass, at each of its steps; if one of them ended
    // it, steps would stay below 3. Calling reject() differs here from pressing Escape, which does
    // stop the pass.
    QObject::connect(&window, &frmExport::ProgressShown, [&](int) {
        ++steps;
        window.close();
        window.reject();
    });
    window.exec();
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(window.ExportResultsValid());
    // The requests made during the pass are not lost work for the window: it must still close by
    // itself at the end.
    EXPECT_FALSE(window.isVisible());
}

// Under the bar: how many files of how many; the count follows the bar.
TEST_F(frmExportTest, SaysHowManyFilesOfHowManyUnderTheBar)
{
    AddFiles(3);
    frmExport window(state, names, store, &mainWindow);
    window.SetExportFileName(SpeedCameraTextFile(state));
    auto* count = window.findChild<QLabel*>("LabelProgressCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("0 of 3 File(s)"));
    // The count is set right after the bar is drawn: read it once that step is over.
    QStringList shown;
    // The queued call runs when the window's event loop next turns. The last one has to arrive
    // before exec() returns, or shown.back() would still be an earlier count.
    QObject::connect(
        &window, &frmExport::ProgressShown, &window, [&](int) { shown << count->text(); },
        Qt::QueuedConnection);
    window.exec();
    EXPECT_EQ(count->text(), QStringLiteral("3 of 3 File(s)"));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back(), QStringLiteral("3 of 3 File(s)"));
    for (const QString& text : shown)
        EXPECT_TRUE(text.endsWith(QStringLiteral(" of 3 File(s)"))) << text.toStdString();
    EXPECT_TRUE(window.rect().contains(count->geometry()));
    EXPECT_TRUE(window.rect().contains(window.findChild<QWidget*>("ButtonCancel")->geometry()));
}

// Cancel, or Escape, stops the pass: it ends as a failed one does, the target as it was, no
// results, and the window closes.
TEST_F(frmExportTest, CancelStopsThePassAndLeavesTheTargetAsItWas)
{
    // Enough files that the pass, which starts as the window opens, is still running when the
    // click comes on a busy machine (three were done before it once).
    AddFiles(600);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Written anew for both rounds, so that the comparison at the end shows what this round's
        // pass left behind.
        folder.Write("txt/SpeedCamText.txt", "the previous export\r\n");
        frmExport window(state, names, store, &mainWindow);
        window.SetExportFileName(SpeedCameraTextFile(state));
        auto* cancel = window.findChild<QPushButton*>("ButtonCancel");
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        // Asked as the window opens, so the pass cannot be through before it is seen.
        QTimer::singleShot(0, &window, [&] {
            if (escape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                cancel->click();
        });
        window.exec();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.ExportResultsValid());
        // ExportResultsValid() is false after a write failure too; the kind Stopped is what tells
        // a cancelled pass apart.
        EXPECT_TRUE(window.PassResult().Failed(FailureKind::Stopped));
        EXPECT_EQ(test::ReadBytes(SpeedCameraTextFile(state)), "the previous export\r\n");
    }
}

TEST_F(frmExportTest, RealClockTakesAtLeastTheMinimumTimes)
{
    AddFiles(2);
    frmExport window(state, names, store, &mainWindow);
    window.SetExportFileName(SpeedCameraTextFile(state));
    const auto start = std::chrono::steady_clock::now();
    window.exec();
    // Two files at 100 ms each, then 500 ms with the full bar: 700 ms in all.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);
    EXPECT_TRUE(window.ExportResultsValid());
}

TEST_F(frmExportTest, CaptionsFollowTheExportMode)
{
    struct Row
    {
        const char* name;
        ExportMode mode;
        const char* title;
        const char* label;
    };
    const Row rows[] = {
        {"Replace File", ExportMode::ReplaceFile, "Export Speed Cameras",
         "Exporting Speed Cameras..."},
        {"Save File As", ExportMode::SaveFileAs, "Export Speed Cameras",
         "Exporting Speed Cameras..."},
        {"Append To File", ExportMode::AppendToFile, "Append Speed Cameras",
         "Appending Speed Cameras..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the window is built: the captions are read without exec(), so they must
        // already follow the mode after construction.
        state.exportMode = row.mode;
        frmExport window(state, names, store, &mainWindow);
        EXPECT_EQ(window.windowTitle(), row.title);
        auto* label = window.findChild<QLabel*>("LabelProgress");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.label);
    }
}

TEST_F(frmExportTest, GeometryIsTheFixedLayoutBesideTheMainWindow)
{
    frmExport window(state, names, store, &mainWindow);
    EXPECT_EQ(window.size(), QSize(466, 122));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.pos(), mainWindow.pos() + QPoint(119, 220));
    EXPECT_EQ(window.findChild<QLabel*>("LabelProgress")->geometry(), QRect(32, 24, 241, 17));
    // The bar spans x 32 to 434, which leaves the same 32 pixels at the right of the 466 pixel
    // wide window.
    EXPECT_EQ(window.findChild<QWidget*>("picProgress")->geometry(), QRect(32, 48, 402, 19));
    // The values expected in the pass tests, such as 67 and 133, rest on this range.
    EXPECT_EQ(window.ProgressBar().Max(), 200);
    EXPECT_EQ(window.ProgressBar().BackColor(), kSysButtonFace);
    EXPECT_EQ(window.ProgressBar().BarColor(), kSysHighlight);
    EXPECT_TRUE(window.ProgressBar().ShowText());
}

} // namespace
} // namespace rq
