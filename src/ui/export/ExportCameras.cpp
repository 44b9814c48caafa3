// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/ExportCameras.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportSkipReport.h"
#include "export/ExportWorkList.h"
#include "formats/SpeedCameraTextFormat.h"
#include "localisation/captions/ExportCaptions.h"
#include "localisation/captions/ResultsCaptions.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/UiText.h"
#include "ui/export/frmExport.h"
#include "ui/export/frmResults.h"
#include "ui/map/frmMap.h"

#include <QFileInfo>

namespace rq {

namespace {

// Carries the export command from the choice of a target file to the results window.
// RunExportCommand calls ExportCameras, which builds the work list, settles the target from
// state.exportMode, runs the modal frmExport and reports a failure. The two Ask functions share
// TargetRequest and TakeAnswer, and a false from either ends the command as NotRun before
// frmExport opens. Only the ResultsValid outcome can lead on to ShowExportResults.
FileDialogRequest TargetRequest(const AppState& state, const cNamesClass& names,
                                const std::string& title, const QString& proposedName)
{
    FileDialogRequest request;
    request.title = ToDisplay(title);
    request.folder = PathToQString(SpeedCameraTextFolder(state));
    request.proposedName = proposedName;
    request.filter = Said(names, export_caption::kFilterTextFile);
    request.defaultSuffix = QStringLiteral("txt");
    return request;
}

// A cancelled dialog and an empty name count alike as no answer: the result is false and path
// keeps its old value.
bool TakeAnswer(const std::optional<QString>& answer, std::string& path)
{
    if (!answer || answer->isEmpty())
        return false;
    path = PathFromQString(*answer);
    return true;
}

} // namespace

// An empty string means there is nothing to tell, which covers both a pass without a failure and a
// stopped one, so callers test isEmpty() before showing a message.
QString ExportFailureMessage(const ExportPassResult& result, const cNamesClass& names)
{
    if (!result.failure)
        return {};
    const std::string& path = result.failure->subject;
    QString what;
    QString why;
    switch (result.failure->kind) {
    case FailureKind::NotOpened:
        what = Said(names, export_caption::kExportTargetNotCreated);
        why = FolderTrouble(names, path);
        break;
    // No folder reason is looked up for this kind or for Busy; why stays empty and the message
    // ends with the path.
    case FailureKind::NotRead:
        what = Said(names, export_caption::kExportCameraFileNotRead);
        break;
    case FailureKind::Busy:
        what = Said(names, export_caption::kExportTargetBusy);
        break;
    case FailureKind::Stopped:
        // The program is being stopped; nobody is there to read a message.
        return {};
    default: // NotWritten, the only other kind a pass gives
        what = Said(names, export_caption::kExportTargetNotWritten);
        why = FolderTrouble(names, path);
        break;
    }
    // The parts are the failure text, a blank line, the path and, if there is one, the reason on
    // the line below.
    QString message = what + QStringLiteral("\n\n") + PathToQString(path);
    if (!why.isEmpty())
        message += QStringLiteral("\n") + why;
    return message;
}

bool AskSaveAsTarget(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                     IDialogs& dialogs, std::string& path)
{
    const QString proposed = QStringLiteral("SpeedCamText - ") +
                             ToDisplay(names.Caption(export_caption::kFileNameSaveAsNewSuffix));
    FileDialogRequest request = TargetRequest(
        state, names, names.Caption(export_caption::kTitleSaveFileAsDialogue), proposed);
    // The user may pick the name of an existing file here, so the dialog has to ask before it is
    // overwritten.
    request.confirmOverwrite = true;
    return TakeAnswer(dialogs.AskSaveFile(mainWindow, request), path);
}

bool AskAppendTarget(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                     IDialogs& dialogs, std::string& path)
{
    FileDialogRequest request =
        TargetRequest(state, names, names.Caption(export_caption::kTitleAppendToFileDialogue),
                      QStringLiteral("SpeedCamText"));
    // Appending needs a file that is already there; ExportCameras then checks that it is a speed
    // camera text file.
    request.fileMustExist = true;
    return TakeAnswer(dialogs.AskOpenFile(mainWindow, request), path);
}

ExportCommandOutcome ExportCameras(QWidget* mainWindow, AppState& state, const cNamesClass& names,
                                   IUserSettingsStore& store, IDialogs& dialogs)
{
    // This comes first so that a false result ends the command before a folder is created or a
    // question asked.
    if (!BuildExportWorkList(state))
        return ExportCommandOutcome::NotRun;

    // The folder is created before the switch because the file dialogs are told to start in it.
    CreateSpeedCameraTextFolder(state);
    std::string target;
    switch (state.exportMode) {
    case ExportMode::ReplaceFile:
        target = SpeedCameraTextFile(state);
        break;
    case ExportMode::SaveFileAs:
        if (!AskSaveAsTarget(mainWindow, state, names, dialogs, target))
            return ExportCommandOutcome::NotRun;
        break;
    case ExportMode::AppendToFile:
        if (!AskAppendTarget(mainWindow, state, names, dialogs, target))
            return ExportCommandOutcome::NotRun;
        // The chosen file is tested before frmExport receives its name, so a refused file never
        // becomes the target.
        if (!IsSpeedCameraTextFile(target)) {
            dialogs.ShowExclamation(mainWindow, QString::fromLatin1(kInvalidAppendTitle),
                                    QString::fromLatin1(kInvalidAppendText));
            return ExportCommandOutcome::NotRun;
        }
        break;
    // Any other mode has no target, so it must not reach the export window with an empty name.
    default:
        return ExportCommandOutcome::NotRun;
    }

    // exec() returns once the window is closed, but the object lives until the end of this
    // function, so its results can still be read below.
    frmExport window(state, names, store, mainWindow);
    window.SetExportFileName(target);
    window.exec();
    // At most one message appears: a failure of the pass comes before a results file that could
    // not be written. A stopped pass gives no text and so falls through to the second test.
    if (!ExportFailureMessage(window.PassResult(), names).isEmpty())
        dialogs.ShowExclamation(mainWindow, window.windowTitle(),
                                ExportFailureMessage(window.PassResult(), names));
    else if (window.ResultsFileFailed())
        dialogs.ShowExclamation(mainWindow, window.windowTitle(),
                                FileFailureMessage(names, results_caption::kResultsFileNotWritten,
                                                   ExportResultsFile(state)));
    // The outcome depends on ExportResultsValid() alone, not on whether a message was shown above.
    return window.ExportResultsValid() ? ExportCommandOutcome::ResultsValid
                                       : ExportCommandOutcome::ResultsInvalid;
}

// The map opens only after the results window has closed, and only if it was asked for there.
// state.settings must be set by then, as it is dereferenced for the map.
void ShowExportResults(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                       IUserSettingsStore& store)
{
    frmResults window(state, names, store, mainWindow);
    window.exec();
    if (window.ShowOnMapAsked()) {
        // The skipped cameras of the report too, marked, where their lines give a place.
        const std::vector<PassReportEntry> entries = state.exportReport.Entries();
        std::vector<PassedOverLine> passedOver;
        for (const PassReportEntry& entry : entries)
            if (entry.reason != kZeroCoordinatesReason) // 0,0 is no place of that camera
                passedOver.push_back({entry.file, entry.line, entry.text});
        ShowCamerasOnMap(mainWindow, MapFilesOfLastExport(state), *state.settings, names, store,
                         passedOver);
    }
}

ExportCommandOutcome RunExportCommand(QWidget* mainWindow, AppState& state,
                                      const cNamesClass& names, IUserSettingsStore& store,
                                      IDialogs& dialogs)
{
    const ExportCommandOutcome outcome = ExportCameras(mainWindow, state, names, store, dialogs);
    // The setting is read only after valid results, and the outcome returned is the same whether
    // or not the results window is shown.
    if (outcome == ExportCommandOutcome::ResultsValid && GetUserFlag(store, kSettingShowResults))
        ShowExportResults(mainWindow, state, names, store);
    return outcome;
}

} // namespace rq
