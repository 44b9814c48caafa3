// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows cost next to the batch command, and whether they stay responsive while a
// long export runs. An export of CAMERAS cameras in FILES camera files runs through the batch
// command's code and through the export window over a stand-in main window that asks for a
// repaint every 10 ms (as a window being exposed again and again would). It prints:
//   - batch and window times, and the window's time less its fixed closing pause ÷ the batch
//     time (goal ≤ 1.1);
//   - the largest gap between two paint events of the main window during the export (goal:
//     a repaint within 50 ms) and the bar's steps per second (goal ≥ 10);
//   - with Cancel pressed half-way: the time until the pass had stopped and the window knew
//     it, and until the window was free (its exec returned), with and without the closing
//     pause (goal ≤ 100 ms).
// Then an OV2 import of FILES small files, batch against window, as before.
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

double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Fill(const std::string& folder, int files, const std::string& prefix,
          const std::string& extension, const std::string& bytes)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i)
        rq::WriteWholeFile(folder + "/" + prefix + std::to_string(100000 + i) + extension, bytes);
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
    const int runs = std::max(1, argc > 4 ? std::atoi(argv[4]) : 3);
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
    rq::WriteWholeFile(program + "/asc/Fixed_Camera_050_last.asc",
                       CameraLines(cameras - perFile * (files - 1)));
    const auto noPrepare = [] {};
    const double batchExport = Best(runs, noPrepare, [&] {
        rq::cli::RunCli({"--normal", "--program-folder", program, "export", "--no-results-file"},
                        program, store, out, err);
    });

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
        return WindowRun{seconds, paints.LargestGapMs(), steps / seconds,
                         window.ExportResultsValid()};
    };

    WindowRun best;
    best.seconds = 1e30;
    double worstGap = 0;
    double fewestSteps = 1e30;
    bool exported = true;
    for (int i = 0; i < runs; ++i) {
        const WindowRun run = runWindow(-1, nullptr, nullptr);
        exported = exported && run.succeeded;
        worstGap = std::max(worstGap, run.largestGapMs);
        fewestSteps = std::min(fewestSteps, run.stepsPerSecond);
        if (run.seconds < best.seconds)
            best = run;
    }
    double stoppedMs = -1;
    double freeMs = -1;
    const int cancelAfterMs = std::max(50, int(batchExport * 500));
    const WindowRun cancelled = runWindow(cancelAfterMs, &stoppedMs, &freeMs);

    // OV2 import of as many small files.
    Clear(program + "/asc");
    // One OV2 point record: type 2, length 17, longitude, latitude, "Cam" and its zero byte.
    const std::string point("\x02\x11\x00\x00\x00\xa0\x86\x01\x00\xc0\xf2\xfc\xff"
                            "Cam\0",
                            17);
    Fill(program + "/import/ov2", files, "points_", ".ov2", point);
    const double batchImport = Best(
        runs, [&] { Clear(program + "/asc"); },
        [&] {
            rq::cli::RunCli({"--normal", "--program-folder", program, "import", "ov2"}, program,
                            store, out, err);
        });
    bool imported = true;
    const double windowImport = Best(
        runs, [&] { Clear(program + "/asc"); },
        [&] {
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

    std::printf("platform %s, %ld cameras in %d files, best of %d runs\n",
                qPrintable(QGuiApplication::platformName()), cameras, files, runs);
    std::printf("export  batch %7.3f s  window %7.3f s  less the %.1f s closing pause %7.3f s  "
                "ratio %.2f (goal <= 1.10)%s\n",
                batchExport, best.seconds, kClosingPause, best.seconds - kClosingPause,
                (best.seconds - kClosingPause) / batchExport, exported ? "" : "  (FAILED)");
    std::printf("        main window: largest gap between paints %.0f ms (worst run; goal <= 50, "
                "a repaint asked every %d ms); bar %.1f steps/s (fewest; goal >= 10)\n",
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
    std::printf("import  batch %7.3f s  window %7.3f s  ratio %.2f (%d OV2 files)%s\n", batchImport,
                windowImport, windowImport / batchImport, files, imported ? "" : "  (FAILED)");
    return exported && imported ? 0 : 1;
}
