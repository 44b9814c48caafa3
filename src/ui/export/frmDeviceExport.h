// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "devices/DeviceExport.h"
#include "localisation/cNamesClass.h"
#include "platform/IUserSettingsStore.h"
#include "ui/common/Dialogs.h"
#include "ui/common/JobRunner.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace rq {

// The user choices this window remembers.
inline constexpr const char* kSettingDeviceFormat = "DeviceExportFormat";
inline constexpr const char* kSettingDeviceTarget = "DeviceExportTarget";

// Export For Device: the format, the target (a file or a folder, as the format needs), the mode
// (Replace: the target shown; Save As...: a target asked for when exporting, as the main
// export's Save File As asks, before anything there is replaced; Append where the format can
// append), the main window's Leave out duplicates shown and changed here too, a progress bar. The
// export runs as a job off the window thread; when it has finished the results window shows its
// counts (with Details...) when ShowResults is on, and a failure is said in a message.
class frmDeviceExport : public QDialog
{
    Q_OBJECT

public:
    // gpsBabel: the program the GPI format needs; the format is greyed when it is missing.
    frmDeviceExport(AppState& state, const cNamesClass& names, IUserSettingsStore& store,
                    IDialogs& dialogs, QWidget* mainWindow, std::string gpsBabel = "gpsbabel");

    // The last export's result (valid once Finished was seen).
    const DeviceExportResult& LastResult() const { return m_result; }
    bool Running() const { return m_job->IsRunning(); }

signals:
    // An export has ended, well or not; its result is LastResult.
    void ExportEnded();

protected:
    void reject() override;

private:
    void CreateControls();
    void SetCaptions();
    void FormatChanged();
    void Browse();
    // The target of a Save As: asked for, starting from the one shown; nullopt when the user
    // cancelled or would not replace what is there.
    std::optional<std::string> AskSaveAsTarget();
    void StartExport();
    void ExportFinished();
    DeviceFormat SelectedFormat() const;

    AppState& m_state;
    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    IDialogs& m_dialogs;
    QWidget* m_mainWindow;
    std::string m_gpsBabel;
    bool m_hasGpsBabel = false;
    Job<DeviceExportResult>* m_job = nullptr;
    PassReport m_report;
    DeviceExportResult m_result;

    QLabel* m_labelFormat = nullptr;
    QComboBox* m_formatList = nullptr;
    QLabel* m_labelTarget = nullptr;
    QLineEdit* m_target = nullptr;
    QPushButton* m_buttonBrowse = nullptr;
    QRadioButton* m_optionReplace = nullptr;
    QRadioButton* m_optionSaveAs = nullptr;
    QRadioButton* m_optionAppend = nullptr;
    QCheckBox* m_checkLeaveOutDuplicates = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_buttonExport = nullptr;
    QPushButton* m_buttonClose = nullptr;
};

// The Export For Device command of the main window: builds the work list and opens the
// window, modal; false when there is no classified camera file to export. The window may
// change state.exportLeaveOutDuplicates: the main window shows it again afterwards.
bool RunDeviceExportCommand(QWidget* mainWindow, AppState& state, const cNamesClass& names,
                            IUserSettingsStore& store, IDialogs& dialogs);

} // namespace rq
