// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the main window that open the export, results, import and rename windows.
#include "ui/main/frmMain.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "ui/export/ExportCameras.h"
#include "ui/export/frmDeviceExport.h"
#include "ui/import/frmImport.h"
#include "ui/rename/RenameSelectedFile.h"

#include <QCheckBox>
#include <QListView>

namespace rq {

void frmMain::OnExportCameras()
{
    const ExportCommandOutcome outcome = RunExportCameras();
    // An export that did not run leaves the results of the last one that did.
    if (outcome != ExportCommandOutcome::NotRun)
        m_resultsValid = outcome == ExportCommandOutcome::ResultsValid;
    if (outcome == ExportCommandOutcome::ResultsValid && GetUserFlag(m_store, kSettingShowResults))
        ShowResultsWindow();
    // Enables Show Results, and moves the focus there, when the export left valid results.
    UpdateControlStates(false);
}

void frmMain::OnExportForDevice()
{
    RunDeviceExportCommand(this, m_state, m_names, m_store, m_dialogs);
    // The device window has its own Leave out duplicates box over the same setting.
    m_checkLeaveOutDuplicates->setChecked(m_state.exportLeaveOutDuplicates);
    UpdateControlStates(false);
}

void frmMain::OnShowResults()
{
    ShowResultsWindow();
}

void frmMain::OnImportFiles()
{
    DisableLists();
    if (RunImportWindow()) {
        ReloadFiles();
        UpdateControlStates(true);
    } else {
        UpdateControlStates(false);
    }
    EnableLists();
}

void frmMain::OnRenameFile()
{
    RenameSelectedFile();
    MainList()->setFocus(Qt::OtherFocusReason);
}

ExportCommandOutcome frmMain::RunExportCameras()
{
    return ExportCameras(this, m_state, m_names, m_store, m_dialogs);
}

void frmMain::ShowResultsWindow()
{
    ShowExportResults(this, m_state, m_names, m_store);
}

// Shows frmImport modal and returns its FilesModified; the window is released on return.
bool frmMain::RunImportWindow()
{
    frmImport window(
        m_state, m_names, this, [this] { ClearListBoxes(); }, m_trash);
    window.exec();
    return window.FilesModified();
}

void frmMain::RenameSelectedFile()
{
    ::rq::RenameSelectedFile(this, MainList(), m_state, m_names, m_dialogs);
}

} // namespace rq
