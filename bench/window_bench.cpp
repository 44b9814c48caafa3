// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows cost next to the batch command, and whether they stay responsive while a
// long export runs. An export of CAMERAS cameras in FILES camera files runs through the batch
// command's code and through the export window over a stand-in main window that asks for a
// repaint every 10 ms (as a window being exposed again and again would). Window and batch
// runs alternate, batch first in one pair and window first in the next, so that a load that
// comes and goes on the machine falls on both alike. It prints:
//   - batch and window times, best and median, and the window's time less its fixed closing
//     pause ÷ the batch time (goal ≤ 1.1): of the best runs, of the medians, and the median of
//     each pair's own ratio (the figure a changing load moves least);
//   - where the window's time goes (medians): from exec until the window knew the pass was
//     over (showing the window, starting the job, the pass itself), and from then until exec
//     returned, less the closing pause;
//   - the largest gap between two paint events of the main window during the export (goal:
//     a repaint within 50 ms) and the bar's steps per second of the pass (goal ≥ 10);
//   - with Cancel pressed half-way: the time until the pass had stopped and the window knew
//     it, and until the window was free (its exec returned), with and without the closing
//     pause (goal ≤ 100 ms).
// Then an OV2 import of FILES small files, batch against window, alternated the same way
// (left out when RADARQUILL_BENCH_EXPORT_ONLY is set).
//
// Usage: radarquill-window-bench SHIPPED_FOLDER [CAMERAS] [FILES] [RUNS]
#include "Cli.h"
#include "core/AppState.h"
#include "core/Classification.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "localisation/cNamesClass.h"
#include "platform/MemoryUserSettingsStore.h"
#include "platform/TextFile.h"
#include "ui/export/frmExport.h"
#include "ui/import/frmImport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// The export window shows its full bar for half a second before it closes; the shortest pass
// it shows (200 ms) is far below a pass of this size and adds nothing.
constexpr double kClosingPause = 0.5;
constexpr int kRepaintAskMs = 10;

// Times of one kind of run, in seconds.
struct Times
{
    std::vector<double> seconds;

    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

double TimeOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

// Runs the batch and the window in turn, `runs` times each, batch first in every other pair;
// prepare comes before each run. The window run returns its own time.
void Alternate(int runs, const std::function<void()>& prepare, const std::function<void()>& batch,
               const std::function<double()>& window, Times& batchTimes, Times& windowTimes)
{
    for (int i = 0; i < runs; ++i) {
        const auto runBatch = [&] {
            prepare();
            batchTimes.seconds.push_back(TimeOf(batch));
        };
        const auto runWindow = [&] {
            prepare();
            windowTimes.seconds.push_back(window());
        };
        if (i % 2 == 0) {
            runBatch();
            runWindow();
        } else {
            runWindow();
            runBatch();
        }
    }
}

// The median of each pair's window time ÷ batch time.
double MedianOfPairs(const Times& window, const Times& batch)
{
    Times ratios;
    for (std::size_t i = 0; i < window.seconds.size() && i < batch.seconds.size(); ++i)
        ratios.seconds.push_back(window.seconds[i] / batch.seconds[i]);
    return ratios.Median();
}

Times Less(const Times& times, double pause)
{
    Times less = times;
    for (double& s : less.seconds)
        s -= pause;
    return less;
}

void Write(const std::string& path, std::string_view bytes)
{
    if (const rq::Status written = rq::WriteWholeFile(path, bytes); !written) {
        std::fprintf(stderr, "radarquill-window-bench: %s\n", written.Message().c_str());
        std::exit(2);
    }
}

void Fill(const std::string& folder, int files, const std::string& prefix,
          const std::string& extension, const std::string& bytes)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i)
        Write(folder + "/" + prefix + std::to_string(100000 + i) + extension, bytes);
}

void Clear(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
}

// One camera file's lines: distinct places, so that nothing in the pass is cheaper than usual.
std::string CameraLines(long cameras)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(cameras) * 34);
    char line[64];
    for (long i = 0; i < cameras; ++i) {
        // Rows of 100,000 cameras 1e-4 degrees apart, the rows 1e-3 degrees apart.
        const long row = i / 100000;
        const long column = i % 100000;
        const int written =
            std::snprintf(line, sizeof line, "%.5f, %.5f, \"Camera %ld\"\r\n",
                          -5.0 + double(column) * 1e-4, 45.0 + double(row) * 1e-3, i % 1000);
        bytes.append(line, static_cast<std::size_t>(written));
    }
    return bytes;
}

// The paint events of the stand-in main window, by time since the clock started.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget& window) : m_window(window)
    {
        window.installEventFilter(this);
        QObject::connect(&m_ask, &QTimer::timeout, &window, [&window] { window.update(); });
        m_ask.setTimerType(Qt::PreciseTimer);
    }
    void Start()
    {
        m_paints.clear();
        m_clock.start();
        m_ask.start(kRepaintAskMs);
    }
    void Stop() { m_ask.stop(); }
    // The largest gap between two paints, in ms, counting from Start to now.
    double LargestGapMs() const
    {
        double gap = 0;
        double last = 0;
        for (const double at : m_paints) {
            gap = std::max(gap, at - last);
            last = at;
        }
        return std::max(gap, double(m_clock.nsecsElapsed()) / 1e6 - last);
    }
    std::size_t Paints() const { return m_paints.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && m_clock.isValid())
            m_paints.push_back(double(m_clock.nsecsElapsed()) / 1e6);
        return false;
    }

private:
    QWidget& m_window;
    QTimer m_ask;
    QElapsedTimer m_clock;
    std::vector<double> m_paints;
};

struct WindowRun
{
    double seconds = 0;
    // From exec until the window knew the pass was over.
    double passSeconds = 0;
    double largestGapMs = 0;
    double stepsPerSecond = 0;
    bool succeeded = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: radarquill-window-bench SHIPPED_FOLDER [CAMERAS] [FILES] [RUNS]\n");
        return 2;
    }
    const long cameras = argc > 2 ? std::atol(argv[2]) : 10000000;
    const int files = std::max(1, argc > 3 ? std::atoi(argv[3]) : 1000);
    const int runs = std::max(1, argc > 4 ? std::atoi(argv[4]) : 5);
    QTemporaryDir work;
    const std::string program = work.path().toStdString();
    fs::copy_file(std::string(argv[1]) + "/Settings.ini", program + "/Settings.ini");
    fs::create_directories(program + "/txt");

    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingDemoMode, "0");
    store.Write(rq::kSettingSaveResults, "0");
    std::ostringstream out, err;

    // The export: every file holds the same lines, the last one the rest.
    const long perFile = cameras / files;
    const std::string lines = CameraLines(perFile);
    Fill(program + "/asc", files - 1, "Fixed_Camera_050_", ".asc", lines);
    Write(program + "/asc/Fixed_Camera_050_last.asc", CameraLines(cameras - perFile * (files - 1)));
    const auto noPrepare = [] {};
    const auto batchExport = [&] {
        rq::cli::RunCli({"--normal", "--program-folder", program, "export", "--no-results-file"},
                        program, store, out, err);
    };

    rq::AppState state;
    state.programFolder = program;
    rq::ReloadData(state, store);
    rq::PerType<bool> autoFlags;
    autoFlags.fill(true);
    rq::ClassifyFiles(state.catalogue, *state.settings, autoFlags);
    rq::cNamesClass names;
    QWidget mainWindow;
    mainWindow.resize(600, 400);
    mainWindow.show();
    PaintWatch paints(mainWindow);

    const auto runWindow = [&](int cancelAfterMs, double* stoppedMs, double* freeMs) {
        rq::BuildExportWorkList(state);
        rq::frmExport window(state, names, store, &mainWindow);
        window.SetExportFileName(rq::SpeedCameraTextFile(state));
        int steps = 0;
        QObject::connect(&window, &rq::frmExport::ProgressShown, [&steps] { ++steps; });
        QElapsedTimer clock;
        double passOverAt = 0;
        QObject::connect(&window, &rq::frmExport::PassOver,
                         [&] { passOverAt = double(clock.nsecsElapsed()) / 1e9; });
        double cancelledAt = -1;
        QTimer watch;
        if (cancelAfterMs >= 0) {
            QTimer::singleShot(cancelAfterMs, &window, [&] {
                cancelledAt = double(clock.nsecsElapsed()) / 1e6;
                window.findChild<QPushButton*>(QStringLiteral("ButtonCancel"))->click();
                // The window learns that the pass stopped on its own thread; look every ms.
                watch.start(1);
            });
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!window.PassResult().Succeeded()) {
                    *stoppedMs = double(clock.nsecsElapsed()) / 1e6 - cancelledAt;
                    watch.stop();
                }
            });
        }
        paints.Start();
        clock.start();
        window.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        paints.Stop();
        if (freeMs)
            *freeMs = seconds * 1e3 - cancelledAt;
        // Per second of the pass: the bar stands full through the closing pause.
        return WindowRun{seconds, passOverAt, paints.LargestGapMs(), steps / passOverAt,
                         window.ExportResultsValid()};
    };

    Times batchTimes;
    Times windowTimes;
    Times passTimes;
    Times afterTimes;
    double worstGap = 0;
    double fewestSteps = 1e30;
    bool exported = true;
    Alternate(
        runs, noPrepare, batchExport,
        [&] {
            const WindowRun run = runWindow(-1, nullptr, nullptr);
            exported = exported && run.succeeded;
            worstGap = std::max(worstGap, run.largestGapMs);
            fewestSteps = std::min(fewestSteps, run.stepsPerSecond);
            passTimes.seconds.push_back(run.passSeconds);
            afterTimes.seconds.push_back(run.seconds - run.passSeconds - kClosingPause);
            return run.seconds;
        },
        batchTimes, windowTimes);
    const Times windowLess = Less(windowTimes, kClosingPause);
    double stoppedMs = -1;
    double freeMs = -1;
    const int cancelAfterMs = std::max(50, int(batchTimes.Median() * 500));
    const WindowRun cancelled = runWindow(cancelAfterMs, &stoppedMs, &freeMs);

    // OV2 import of as many small files, unless only the export is asked for.
    const bool importToo = qEnvironmentVariableIsEmpty("RADARQUILL_BENCH_EXPORT_ONLY");
    Clear(program + "/asc");
    // One OV2 point record: type 2, length 17, longitude, latitude, "Cam" and its zero byte.
    const std::string point("\x02\x11\x00\x00\x00\xa0\x86\x01\x00\xc0\xf2\xfc\xff"
                            "Cam\0",
                            17);
    if (importToo)
        Fill(program + "/import/ov2", files, "points_", ".ov2", point);
    Times batchImport;
    Times windowImport;
    bool imported = true;
    Alternate(
        importToo ? runs : 0, [&] { Clear(program + "/asc"); },
        [&] {
            rq::cli::RunCli({"--normal", "--program-folder", program, "import", "ov2"}, program,
                            store, out, err);
        },
        [&] {
            return TimeOf([&] {
                rq::frmImport window(state, names, &mainWindow);
                window.show();
                // The import runs as a job: the window says when it is over.
                QEventLoop untilFinished;
                QObject::connect(&window, &rq::frmImport::RunFinished, &untilFinished,
                                 &QEventLoop::quit);
                window.findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
                if (window.RunInProgress())
                    untilFinished.exec();
                imported = window.FilesModified() && imported;
            });
        },
        batchImport, windowImport);

    std::printf("platform %s, %ld cameras in %d files, %d runs of each, window and batch in "
                "turn\n",
                qPrintable(QGuiApplication::platformName()), cameras, files, runs);
    std::printf("export  batch  best %7.3f s  median %7.3f s\n", batchTimes.Best(),
                batchTimes.Median());
    std::printf("        window best %7.3f s  median %7.3f s  (less the %.1f s closing pause)%s\n",
                windowLess.Best(), windowLess.Median(), kClosingPause,
                exported ? "" : "  (FAILED)");
    std::printf("        ratio  of the best %.2f  of the medians %.2f  median of the pairs %.2f "
                "(goal <= 1.10)\n",
                windowLess.Best() / batchTimes.Best(), windowLess.Median() / batchTimes.Median(),
                MedianOfPairs(windowLess, batchTimes));
    std::printf("        window's time (medians): exec to the pass known over %.3f s, then to "
                "exec returning %.0f ms beyond the pause\n",
                passTimes.Median(), afterTimes.Median() * 1e3);
    std::printf("        main window: largest gap between paints %.0f ms (worst run; goal <= 50, "
                "a repaint asked every %d ms); bar %.1f steps/s of the pass (fewest; goal >= 10)\n",
                worstGap, kRepaintAskMs, fewestSteps);
    if (stoppedMs < 0)
        std::printf("cancel  after %d ms: the pass was over before Cancel (make it larger)\n",
                    cancelAfterMs);
    else
        std::printf("cancel  after %d ms: pass stopped and known to the window %.0f ms later; "
                    "window free %.0f ms later, %.0f ms less the closing pause (goal <= 100); "
                    "largest paint gap %.0f ms\n",
                    cancelAfterMs, stoppedMs, freeMs, freeMs - kClosingPause * 1e3,
                    cancelled.largestGapMs);
    if (importToo) {
        std::printf("import  batch  best %7.3f s  median %7.3f s  (%d OV2 files)\n",
                    batchImport.Best(), batchImport.Median(), files);
        std::printf("        window best %7.3f s  median %7.3f s%s\n", windowImport.Best(),
                    windowImport.Median(), imported ? "" : "  (FAILED)");
        std::printf(
            "        ratio  of the best %.2f  of the medians %.2f  median of the pairs %.2f\n",
            windowImport.Best() / batchImport.Best(), windowImport.Median() / batchImport.Median(),
            MedianOfPairs(windowImport, batchImport));
    }
    return exported && imported ? 0 : 1;
}
