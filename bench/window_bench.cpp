// SPDX-License-Identifier: GPL-3.0-or-later
// What showing progress costs: an export of many small camera files and an OV2 import of as
// many small files, each run once through the batch command's code and once through its
// window on the offscreen platform, and the ratio of the two. The windows' fixed pauses (a
// pass lasts at least 200 ms, the full bar stays 500 ms) are left out of the ratio.
//
// Usage: radarquill-window-bench SHIPPED_FOLDER [FILES] [RUNS]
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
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

constexpr double kExportPauses = 0.2 + 0.5;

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: radarquill-window-bench SHIPPED_FOLDER [FILES] [RUNS]\n");
        return 2;
    }
    const int files = argc > 2 ? std::atoi(argv[2]) : 40000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    QTemporaryDir work;
    const std::string program = work.path().toStdString();
    fs::copy_file(std::string(argv[1]) + "/Settings.ini", program + "/Settings.ini");
    fs::create_directories(program + "/txt");
    const std::string camera = "-0.12760, 51.50740, \"Camera A\"\r\n2.35000, 48.85000, \"B\"\r\n";
    // One OV2 point record: type 2, length 17, longitude, latitude, "Cam" and its zero byte.
    const std::string point("\x02\x11\x00\x00\x00\xa0\x86\x01\x00\xc0\xf2\xfc\xff"
                            "Cam\0",
                            17);

    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingDemoMode, "0");
    store.Write(rq::kSettingSaveResults, "0");
    std::ostringstream out, err;

    // Export.
    Fill(program + "/asc", files, "Fixed_Camera_050_", ".asc", camera);
    const auto noPrepare = [] {};
    const double batchExport = Best(runs, noPrepare, [&] {
        rq::cli::RunCli({"--normal", "--program-folder", program, "export", "--no-results-file"},
                        program, store, out, err);
    });
    rq::AppState state;
    state.programFolder = program;
    rq::ReloadData(state, store);
    std::array<bool, 6> autoFlags;
    autoFlags.fill(true);
    rq::ClassifyFiles(state.catalogue, *state.settings, autoFlags);
    rq::cNamesClass names;
    QWidget mainWindow;
    bool exported = true;
    const double windowExport = Best(
        runs, [&] { exported = rq::BuildExportWorkList(state) && exported; },
        [&] {
            rq::frmExport window(state, names, store, &mainWindow);
            window.SetExportFileName(rq::SpeedCameraTextFile(state));
            window.exec();
            exported = window.ExportResultsValid() && exported;
        });

    // OV2 import.
    Clear(program + "/asc");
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
            window.findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
            imported = window.FilesModified() && imported;
        });

    std::printf("files                 %d (best of %d runs)\n", files, runs);
    std::printf("export  batch %7.3f s  window %7.3f s  window less %.1f s of pauses %7.3f s  "
                "ratio %.2f%s\n",
                batchExport, windowExport, kExportPauses, windowExport - kExportPauses,
                (windowExport - kExportPauses) / batchExport, exported ? "" : "  (FAILED)");
    std::printf("import  batch %7.3f s  window %7.3f s  ratio %.2f%s\n", batchImport, windowImport,
                windowImport / batchImport, imported ? "" : "  (FAILED)");
    return exported && imported ? 0 : 1;
}
