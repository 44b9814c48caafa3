// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/IImportObserver.h"
#include "import/ImportRun.h"
#include "platform/InterruptSignals.h"

#include <QDialog>

#include <array>
#include <chrono>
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

// The import window: the user chooses OV2 or speed-camera text sources, sees the source and
// target folders with their counts and a status picture, and runs one import with Start.
// The run happens inside the Start click; the window handles pending input at the import's
// observer points, where a close request sets CancelRequested. Created for one use and shown
// modal; the opener reads FilesModified afterwards.
class frmImport : public QDialog, public IImportObserver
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

    // The import's observer.
    // A stop signal cancels the run too; the program then ends with its status.
    bool CancelRequested() override { return m_cancelRequested || InterruptSignals::Caught() != 0; }
    void ProcessPendingInput() override;
    void UpdateImportStatus(ImportStatusMode mode) override;
    void ShowCameraCount(std::int32_t camerasRead) override;
    void TargetEmptied() override;
    void SourceFileDone() override;

    // Every way of closing the window goes through the close rule.
    void reject() override;

protected:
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
    void ProcessEventsNow();
    void ShowPendingCameraCount();
    void ShowPendingSourceProgress();
    // The run's outcome in a sentence under the buttons; the window grows to show it.
    void ShowSummary(ImportVerdict verdict);
    // Whether a Refresh may redraw now: at most about 30 times a second, and never so often that
    // recounting a large target folder costs more than a tenth of the run.
    bool RefreshDue();

    const AppState& m_state;
    const cNamesClass& m_names;
    std::function<void()> m_clearListBoxes;
    ITrash* m_trash;

    // Window fields.
    int m_sourceKind = 1;
    bool m_cancelRequested = false;
    std::int32_t m_sourceFileCount = 0;
    std::unique_ptr<ImportRun> m_run;
    // Escape clicks this button when it is enabled; none during the run.
    QAbstractButton* m_escapeButton = nullptr;
    std::chrono::steady_clock::time_point m_lastEvents;
    std::uint32_t m_pendingInputCalls = 0;
    // A camera count not yet on LabelAddedRecords, or -1.
    std::int32_t m_camerasToShow = -1;
    // Source files through during the run, shown with the source count as "12 of 30000
    // File(s)" once something new is to be shown.
    std::int32_t m_sourceFilesDone = 0;
    bool m_sourceProgressPending = false;
    std::chrono::steady_clock::time_point m_lastRefresh;
    std::chrono::steady_clock::duration m_lastCountCost{};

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
};

} // namespace rq
