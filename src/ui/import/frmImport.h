// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/IImportObserver.h"
#include "import/ImportRun.h"
#include "platform/InterruptSignals.h"
#include "ui/common/JobRunner.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace rq {

struct AppState;
class cNamesClass;
class ITrash;

class ImportWindowObserver;

// The import window: the user chooses OV2 or speed-camera text sources, sees the source and
// target folders with their counts and a status picture, and runs one import with Start.
// The run is a job on a worker thread; what it tells its observer comes to this window on the
// window thread, and a close request cancels it, which the run sees at its next check (the
// next file or line). Created for one use and shown modal; the opener reads FilesModified
// afterwards.
class frmImport : public QDialog
{
    Q_OBJECT
public:
    // owner: the main window, which the import window is placed over; clearListBoxes empties
    // its lists once the target folder has been emptied.
    // trash: where the files removed from the target folder go; without one they are deleted.
    frmImport(const AppState& state, const cNamesClass& names, QWidget* owner = nullptr,
              std::function<void()> clearListBoxes = {}, ITrash* trash = nullptr);
    ~frmImport() override;

    // True once Start has emptied the target folder: the catalogue must be rebuilt.
    bool FilesModified() const;
    // 1 OV2 source, 2 text source.
    int SourceKind() const { return m_sourceKind; }
    // Neither Start nor Finish is enabled: the run is going on.
    bool RunInProgress() const;

    // Whether the run was asked to stop. A stop signal cancels the run too; the program then
    // ends with its status.
    bool CancelRequested() const { return m_cancelRequested || InterruptSignals::Caught() != 0; }

    // What the run tells its observer, on the window thread.
    // Recounts and redraws the folder counts and the status picture; a Refresh at most some
    // 30 times a second (a later one waits for its turn).
    virtual void UpdateImportStatus(ImportStatusMode mode);
    virtual void ShowCameraCount(std::int32_t camerasRead);
    void TargetEmptied();
    void SourceFileDone();
    // The run's progress: source files done, cameras read.
    virtual void ShowProgress(const JobProgress& progress);

    // Every way of closing the window goes through the close rule.
    void reject() override;

signals:
    // The run has ended and the buttons show it.
    void RunFinished();

protected:
    // Called on the run's thread each time it reports a camera count, after handing it on: a
    // test can hold the run there.
    virtual void CameraCountReported(std::int32_t camerasRead);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void CreateSelections();
    void CreateActions();
    void SetTabOrder();
    void ConnectHandlers();
    void ApplyCaptions();
    void FitCaptions();
    void PlaceOver(QWidget* owner);
    void ColourHeadings();
    void ShowPicture(QLabel* picture);

    void OnOptionSource(int index, bool on);
    void OnCheckDelete(bool on);
    void OnStart();
    void OnRunFinished();
    void ShowPendingCameraCount();
    void ShowPendingSourceProgress();
    void RequestCancel();
    // The run's outcome in a sentence under the buttons; the window grows to show it.
    void ShowSummary(ImportVerdict verdict);

    friend class ImportWindowObserver;

    const AppState& m_state;
    const cNamesClass& m_names;
    std::function<void()> m_clearListBoxes;
    ITrash* m_trash;

    // Window fields.
    int m_sourceKind = 1;
    bool m_cancelRequested = false;
    std::int32_t m_sourceFileCount = 0;
    // Escape clicks this button when it is enabled; none during the run.
    QAbstractButton* m_escapeButton = nullptr;
    // A camera count not yet on LabelAddedRecords, or -1.
    std::int32_t m_camerasToShow = -1;
    // Source files through during the run, shown with the source count as "12 of 30000
    // File(s)" once something new is to be shown.
    std::int32_t m_sourceFilesDone = 0;
    // The camera count the run last reported, or -1.
    std::int64_t m_camerasShown = -1;
    bool m_sourceProgressPending = false;
    // Since the last Refresh; one asked for too soon waits on the timer.
    QElapsedTimer m_sinceRefresh;
    QTimer m_refreshTimer;

    QGroupBox* m_frameSelections = nullptr;
    QLabel* m_labelSourceName = nullptr;
    QLabel* m_labelTargetName = nullptr;
    QLabel* m_labelSourceFolder = nullptr;
    QLabel* m_labelTargetFolder = nullptr;
    QLabel* m_labelSourceFiles = nullptr;
    QLabel* m_labelTargetFiles = nullptr;
    QLabel* m_pictureNoDelete = nullptr;
    QLabel* m_pictureDelete = nullptr;
    QLabel* m_pictureFinished = nullptr;
    QLabel* m_pictureIncomplete = nullptr;
    QLabel* m_labelAddedRecords = nullptr;
    QLabel* m_labelImportSummary = nullptr;
    std::int32_t m_camerasRead = -1;
    QGroupBox* m_frameActions = nullptr;
    QCheckBox* m_checkDelete = nullptr;
    std::array<QRadioButton*, 3> m_optionSource{}; // 1 and 2
    QPushButton* m_buttonStart = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPushButton* m_buttonFinish = nullptr;
    QPushButton* m_buttonDetails = nullptr;

    // The run, its observer and the job it runs in; the job goes first, so that the run has
    // ended before its observer and tables go.
    std::unique_ptr<ImportWindowObserver> m_observer;
    std::unique_ptr<ImportRun> m_run;
    Job<ImportVerdict> m_job;
};

} // namespace rq
