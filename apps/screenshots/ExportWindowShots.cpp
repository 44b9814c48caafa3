// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportWindowShots.h"

#include "core/AppState.h"
#include "core/Classification.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "localisation/cNamesClass.h"
#include "localisation/captions/ExportCaptions.h"
#include "platform/FileServices.h"
#include "platform/MemoryUserSettingsStore.h"
#include "ui/common/UiText.h"
#include "ui/export/ExportCameras.h"
#include "ui/export/frmExport.h"
#include "ui/export/frmResults.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace rq {

namespace {

// Runs export passes on a demonstration tree and takes pictures of the windows that go with them.
// For each of the two modes it builds the work list in the shared AppState, runs the export window
// modally, grabs it from inside its progress signal, and then shows the results window on the same
// state. A message box made from an invented failure comes last. The pictures go through one
// helper that names the file, prints the outcome and returns it, and the outcomes are gathered in
// a single flag.
bool SavePicture(QWidget& window, const QString& outputFolder, const QString& name,
                 const std::string& language)
{
    const QString file = outputFolder + QStringLiteral("/") + name + QStringLiteral("-") +
                         QString::fromStdString(language) + QStringLiteral(".png");
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", file.toLocal8Bit().constData());
    return saved;
}

} // namespace

bool SaveExportWindowShots(const std::string& programFolder, const std::string& language,
                           const QString& outputFolder)
{
    MemoryUserSettingsStore store; // demonstration mode, results saved and shown
    AppState state;
    state.programFolder = programFolder;
    ReloadData(state, store);
    PerType<bool> autoFlags;
    autoFlags.fill(true);
    ClassifyFiles(state.catalogue, *state.settings, autoFlags);
    // A copy of the source tree lacks the empty folders the build's program folder has.
    std::error_code ec;
    std::filesystem::create_directories(SpeedCameraTextFolder(state), ec);

    cNamesClass names;
    names.SetPath(LanguageFolder(programFolder));
    names.SetSection("Radarquill");
    names.SetLanguage(language);
    // The lookup ignores case, so the language "German" also finds german.ini. Without such a file
    // the names stay disabled.
    names.SetEnabled(FindFileIgnoringCase(programFolder + "/lang", language + ".ini").has_value());

    QWidget mainWindow; // only a place to stand beside
    mainWindow.move(100, 100);
    bool ok = true;
    for (const ExportMode mode : {ExportMode::ReplaceFile, ExportMode::AppendToFile}) {
        const QString modeName =
            mode == ExportMode::AppendToFile ? QStringLiteral("append") : QStringLiteral("replace");
        state.exportMode = mode;
        if (!BuildExportWorkList(state)) {
            std::printf("FAILED no camera files to export in %s\n", programFolder.c_str());
            return false;
        }
        // The Replace pass writes the file that the Append pass then appends to.
        frmExport exportWindow(state, names, store, &mainWindow);
        exportWindow.SetExportFileName(SpeedCameraTextFile(state));
        bool shot = false;
        QObject::connect(&exportWindow, &frmExport::ProgressShown, [&](int value) {
            // The signal can report 100 or more repeatedly; the flag keeps it to one picture per
            // pass.
            if (!shot && value >= 100) {
                shot = true;
                // SavePicture stands before the old value of ok, so that the picture is still
                // taken after an earlier failure.
                ok = SavePicture(exportWindow, outputFolder, QStringLiteral("export-") + modeName,
                                 language) &&
                     ok;
            }
        });
        // Blocks until the export window closes, so the handler above is the only place that can
        // grab it while it is open.
        exportWindow.exec();
        // A pass that never reported 100 leaves shot false and so counts as a failure, even if its
        // results are valid.
        ok = shot && exportWindow.ExportResultsValid() && ok;

        frmResults results(state, names, store, &mainWindow);
        results.show();
        ok = QTest::qWaitForWindowExposed(&results) && ok;
        ok = SavePicture(results, outputFolder, QStringLiteral("results-") + modeName, language) &&
             ok;
        results.close();
    }
    // What a failed export says, once its progress window has closed.
    ExportPassResult notOpened;
    // No pass is run for this picture: the result is filled in by hand, with a path for the
    // message to work from.
    notOpened.failure = Failure{FailureKind::NotOpened, programFolder + "/gone/SpeedCamText.txt"};
    QMessageBox failed(QMessageBox::Warning,
                       ToDisplay(names.Caption(export_caption::kTitleExportSpeedCameras)),
                       ExportFailureMessage(notOpened, names), QMessageBox::Ok, &mainWindow);
    // Shown with show and not exec, which would block here until someone pressed OK.
    failed.show();
    ok = QTest::qWaitForWindowExposed(&failed) && ok;
    ok = SavePicture(failed, outputFolder, QStringLiteral("export-failed"), language) && ok;
    return ok;
}

} // namespace rq
