// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "export/ExportPass.h"
#include "localisation/cNamesClass.h"
#include "platform/IUserSettingsStore.h"
#include "ui/export/ExportPacingTimer.h"
#include "widgets/cProgressBar.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;

namespace rq {

class PictureBox;

// The small modal window in which one export pass runs. It starts the pass once when it
// first becomes active, paces the progress bar so every step stays visible for a moment,
// writes the results file when "SaveResults" is on, shows the full bar for half a second and
// closes itself. A pass cannot be cancelled.
class frmExport : public QDialog
{
    Q_OBJECT

public:
    // clock: the pacing clock; the steady clock when none is given.
    frmExport(AppState& state, const cNamesClass& names, IUserSettingsStore& store,
              QWidget* mainWindow, IPacingClock* clock = nullptr);
    ~frmExport() override;

    void SetExportFileName(std::string path) { m_exportFileName = std::move(path); }
    const std::string& ExportFileName() const { return m_exportFileName; }
    // False until a pass has succeeded.
    bool ExportResultsValid() const { return m_exportResultsValid; }
    // What went wrong in the pass, and with which file.
    const ExportPassResult& PassResult() const { return m_passResult; }

    const cProgressBar& ProgressBar() const { return m_progressBar; }

    // The progress callback handed to the pass: waits for the pacing timer, then shows
    // current of total on the bar.
    void UpdateExportProgress(std::int16_t current, std::int16_t total);

signals:
    // A new value of the bar has just been drawn.
    void ProgressShown(int value);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;

private:
    void ScheduleRun();
    void RunOnce();
    void LetEventsRun();
    void ShowPendingValue();

    AppState& m_state;
    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    std::unique_ptr<SteadyPacingClock> m_ownClock;
    ExportPacingTimer m_timer;
    IPacingClock* m_clock = nullptr;
    // A value of the bar not drawn yet, or -1, and when the bar was last drawn.
    std::int32_t m_pendingValue = -1;
    IPacingClock::TimePoint m_lastDrawn{};
    std::string m_exportFileName;
    bool m_exportResultsValid = false;
    ExportPassResult m_passResult;
    bool m_started = false;
    bool m_finished = false;
    QLabel* m_labelProgress = nullptr;
    PictureBox* m_picProgress = nullptr;
    cProgressBar m_progressBar;
};

} // namespace rq
