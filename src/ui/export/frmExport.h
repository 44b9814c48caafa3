// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "export/ExportPass.h"
#include "localisation/cNamesClass.h"
#include "platform/IUserSettingsStore.h"
#include "ui/common/JobRunner.h"
#include "widgets/cProgressBar.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace rq {

class PictureBox;

// The small modal window in which one export pass runs. It starts the pass once when it
// first becomes active, as a job on a worker thread, and shows its progress: the bar's value
// for file i of N is drawn no sooner than i × 200 / N ms after the start (so every step stays
// visible for a moment and a pass shows for at least 200 ms) and at most some 30 times a
// second. When the pass is over it keeps what the pass found in the state, writes the results
// file when "SaveResults" is on, shows the full bar for half a second and closes itself.
// Under the bar it says how far the pass is ("12000 of 33334 File(s)"); Cancel (or Escape)
// stops the pass, which then ends as a failed one does, the target left as it was. The
// window is modal, so no other command starts meanwhile.
class frmExport : public QDialog
{
    Q_OBJECT

public:
    frmExport(AppState& state, const cNamesClass& names, IUserSettingsStore& store,
              QWidget* mainWindow);
    ~frmExport() override;

    void SetExportFileName(std::string path) { m_exportFileName = std::move(path); }
    // False until a pass has succeeded.
    bool ExportResultsValid() const { return m_exportResultsValid; }
    // The pass succeeded but its results file (SaveResults) could not be written.
    bool ResultsFileFailed() const { return m_resultsFileFailed; }
    // What went wrong in the pass, and with which file.
    const ExportPassResult& PassResult() const { return m_passResult; }

    const cProgressBar& ProgressBar() const { return m_progressBar; }

signals:
    // A new value of the bar has just been drawn.
    void ProgressShown(int value);
    // The pass has ended and the window has taken its result (PassResult); the window closes
    // after its pause.
    void PassOver();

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
    void UpdateExportProgress(const JobProgress& progress);
    void OnPassFinished();
    // Draws the bar as far as the pass and the minimum delays allow, and sets the timer for
    // the next step; closes once the pass is over and the bar has caught up.
    void ShowDueSteps();
    void WakeAt(double dueMs, double nowMs);
    void ShowValue(std::int32_t value);
    void CloseAfterPause();
    void ShowFileCount();
    void OnCancel();

    AppState& m_state;
    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    Job<ExportPassResult> m_job;
    // Since the pass began; a step of the bar is 200 / N ms.
    QElapsedTimer m_clock;
    double m_stepMs = 200.0;
    QTimer m_drawTimer;
    // The file the pass has reached, of how many; the file the bar shows and since when; when
    // the bar was last drawn (or -1).
    std::int64_t m_reportedFiles = 0;
    std::int64_t m_totalFiles = 0;
    std::int64_t m_shownFiles = 0;
    double m_shownAtMs = 0;
    double m_lastDrawnMs = -1;
    bool m_passOver = false;
    std::string m_exportFileName;
    bool m_exportResultsValid = false;
    bool m_resultsFileFailed = false;
    ExportPassResult m_passResult;
    bool m_started = false;
    bool m_cancelAsked = false;
    bool m_finished = false;
    QLabel* m_labelProgress = nullptr;
    QLabel* m_labelProgressCount = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    PictureBox* m_picProgress = nullptr;
    cProgressBar m_progressBar;
};

} // namespace rq
