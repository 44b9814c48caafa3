// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "export/ExportPass.h"
#include "formats/SpeedCameraTextFormat.h"
#include "localisation/cNamesClass.h"
#include "platform/IUserSettingsStore.h"
#include "ui/common/Dialogs.h"

#include <string>

class QWidget;

namespace rq {

// The title of the message of an append target that fails the header test (its text is
// kInvalidAppendText).
inline constexpr const char* kInvalidAppendTitle = "Append To Existing Speed Camera File";

// The save dialog of Save File As: on confirmation stores the chosen full path and returns
// true; on cancel returns false and leaves path alone.
// The message a failed pass shows: what went wrong, the file, and where it can be told why the
// target's folder refused it; empty for a pass that succeeded.
QString ExportFailureMessage(const ExportPassResult& result, const cNamesClass& names);

bool AskSaveAsTarget(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                     IDialogs& dialogs, std::string& path);
// The open dialog of Append To File, likewise.
bool AskAppendTarget(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                     IDialogs& dialogs, std::string& path);

// What the Export command came to: nothing exported (an empty work list, a cancelled dialog,
// an invalid append target), or the export window ran and left valid results or not. Only an
// export that ran changes whether the main window has results to show.
enum class ExportCommandOutcome { NotRun, ResultsValid, ResultsInvalid };

// The Export command: builds the work list, determines the target by the export mode (the
// fixed file, the save dialog, or the open dialog and the header test), and runs the export
// window on it.
ExportCommandOutcome ExportCameras(QWidget* mainWindow, AppState& state, const cNamesClass& names,
                                   IUserSettingsStore& store, IDialogs& dialogs);

// The results window, modal over the main window.
void ShowExportResults(QWidget* mainWindow, const AppState& state, const cNamesClass& names,
                       IUserSettingsStore& store);

// The Export button of the main window: ExportCameras, then the results window when the
// export ran with valid results and "ShowResults" is on. Returns what ExportCameras
// returned; the main window refreshes its buttons afterwards in every case.
ExportCommandOutcome RunExportCommand(QWidget* mainWindow, AppState& state,
                                      const cNamesClass& names, IUserSettingsStore& store,
                                      IDialogs& dialogs);

} // namespace rq
