#include "ui/export/ExportCameras.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "formats/SpeedCameraTextFormat.h"
#include "ui/common/UiText.h"
#include "ui/export/frmExport.h"
#include "ui/export/frmResults.h"

#include <QCoreApplication>

namespace rq {

namespace {

FileDialogRequest TargetRequest(const AppState& state, const std::string& title,
                                const QString& proposedName)
{
    FileDialogRequest request;
    request.title = ToDisplay(title);
    request.folder = PathToQString(SpeedCameraTextFolder(state));
    request.proposedName = proposedName;
    request.filter = QStringLiteral("Text File (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    return request;
}

bool TakeAnswer(const std::optional<QString>& answer, std::string& path)
{
    // The main window repaints where the dialog was before anything else happens.
    QCoreApplication::processEvents();
    if (!answer || answer->isEmpty())
        return false;
    path = PathFromQString(*answer);
    return true;
}

} // namespace

bool AskSaveAsTarget(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                     IDialogs& dialogs, std::string& path)
{
    const QString proposed =
        QStringLiteral("SpeedCamText - ") + ToDisplay(names.FileNameSaveAsNewSuffix());
    FileDialogRequest request = TargetRequest(state, names.TitleSaveFileAsDialogue(), proposed);
    request.confirmOverwrite = true;
    return TakeAnswer(dialogs.AskSaveFile(mainWindow, request), path);
}

bool AskAppendTarget(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                     IDialogs& dialogs, std::string& path)
{
    FileDialogRequest request =
        TargetRequest(state, names.TitleAppendToFileDialogue(), QStringLiteral("SpeedCamText"));
    request.fileMustExist = true;
    return TakeAnswer(dialogs.AskOpenFile(mainWindow, request), path);
}

bool ExportCameras(QWidget* mainWindow, AppState& state, const cNamesClass& names,
                   IUserSettingsStore& store, IDialogs& dialogs, bool& resultsValid,
                   IPacingClock* clock)
{
    if (!BuildExportWorkList(state))
        return false;

    std::string target;
    switch (state.exportMode) {
    case kReplaceFile:
        target = SpeedCameraTextFile(state);
        break;
    case kSaveFileAs:
        if (!AskSaveAsTarget(mainWindow, state, names, dialogs, target))
            return false;
        break;
    case kAppendToFile:
        if (!AskAppendTarget(mainWindow, state, names, dialogs, target))
            return false;
        if (!IsSpeedCameraTextFile(target)) {
            dialogs.ShowExclamation(mainWindow, QString::fromLatin1(kInvalidAppendTitle),
                                    QString::fromLatin1(kInvalidAppendText));
            return false;
        }
        break;
    default:
        return false;
    }

    frmExport window(state, names, store, mainWindow, clock);
    window.SetExportFileName(target);
    window.exec();
    resultsValid = window.ExportResultsValid();
    return true;
}

void ShowExportResults(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                       IUserSettingsStore& store)
{
    frmResults window(state, names, store, mainWindow);
    window.exec();
}

bool RunExportCommand(QWidget* mainWindow, AppState& state, const cNamesClass& names,
                      IUserSettingsStore& store, IDialogs& dialogs, bool& resultsValid,
                      IPacingClock* clock)
{
    const bool exported =
        ExportCameras(mainWindow, state, names, store, dialogs, resultsValid, clock);
    if (exported && resultsValid && GetUserFlag(store, kSettingShowResults))
        ShowExportResults(mainWindow, state, names, store);
    return exported;
}

} // namespace rq
