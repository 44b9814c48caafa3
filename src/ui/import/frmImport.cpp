// SPDX-License-Identifier: GPL-3.0-or-later
// The import window's load, its status refresh, the close rule and the import run.
#include "ui/import/frmImport.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "import/ImportFolders.h"
#include "localisation/cNamesClass.h"
#include "localisation/captions/CommonCaptions.h"
#include "localisation/captions/ImportCaptions.h"
#include "platform/FileServices.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "ui/report/frmPassReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <stop_token>

namespace rq {

namespace {
// Nobody reads a count that changes more often.
constexpr int kRefreshIntervalMs = 33;
} // namespace

// The run's observer, called on the run's thread: the stop token answers CancelRequested, the
// counts go to the window as the job's progress (at most one delivery waiting), the rest as
// queued calls in the order they were made.
class ImportWindowObserver final : public IImportObserver
{
public:
    explicit ImportWindowObserver(frmImport& window) : m_window(window) {}

    // On the run's thread, before the run begins.
    void Begin(std::stop_token stop, const JobProgressCallback& progress)
    {
        m_stop = std::move(stop);
        m_progress = &progress;
    }

    bool CancelRequested() override
    {
        return m_stop.stop_requested() || InterruptSignals::Caught() != 0;
    }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        // A Refresh comes after every output file: one waiting at a time is enough.
        if (mode == ImportStatusMode::Refresh && m_refreshQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            &m_window,
            [this, mode] {
                if (mode == ImportStatusMode::Refresh)
                    m_refreshQueued = false;
                m_window.UpdateImportStatus(mode);
            },
            Qt::QueuedConnection);
    }
    void ShowCameraCount(std::int32_t camerasRead) override
    {
        m_cameras = camerasRead;
        Report();
        m_window.CameraCountReported(camerasRead);
    }
    void TargetEmptied() override
    {
        m_files = 0;
        QMetaObject::invokeMethod(
            &m_window, [this] { m_window.TargetEmptied(); }, Qt::QueuedConnection);
    }
    void SourceFileDone() override
    {
        ++m_files;
        Report();
    }

private:
    // found < 0: no camera count yet (an OV2 import shows none).
    void Report()
    {
        if (m_progress && *m_progress)
            (*m_progress)(JobProgress{m_files, 0, m_cameras});
    }

    frmImport& m_window;
    std::stop_token m_stop;
    const JobProgressCallback* m_progress = nullptr;
    std::atomic<bool> m_refreshQueued = false;
    std::int64_t m_files = 0;
    std::int64_t m_cameras = -1;
};

frmImport::frmImport(const AppState& state, const cNamesClass& names, QWidget* owner,
                     std::function<void()> clearListBoxes, ITrash* trash)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_state(state), m_names(names), m_clearListBoxes(std::move(clearListBoxes)), m_trash(trash)
{
    setObjectName(QStringLiteral("frmImport"));
    setModal(true);
    ApplyWindowFont(this);
    setFixedSize(529, 366);
    CreateControls();
    ConnectHandlers();

    PlaceOver(owner);
    ApplyCaptions();
    ColourHeadings();
    m_sourceKind = 1;
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this,
            [this] { UpdateImportStatus(ImportStatusMode::Refresh); });
    connect(&m_job, &JobRunner::ProgressChanged, this, &frmImport::ShowProgress);
    connect(&m_job, &JobRunner::Finished, this, &frmImport::OnRunFinished);
    UpdateImportStatus(ImportStatusMode::Ready);
    // Start empties the camera folder: it is never where Enter lands by itself. The focus starts
    // on Cancel, so Enter leaves the window; Start takes a click or the space bar.
    m_buttonCancel->setFocus(Qt::OtherFocusReason);
}

frmImport::~frmImport() = default;

void frmImport::ConnectHandlers()
{
    for (int i = 1; i <= 2; ++i) {
        // Toggled, not clicked: arrow keys move the choice as well.
        connect(m_optionSource[std::size_t(i)], &QRadioButton::toggled, this,
                [this, i](bool on) { OnOptionSource(i, on); });
    }
    connect(m_checkDelete, &QCheckBox::toggled, this, &frmImport::OnCheckDelete);
    connect(m_buttonStart, &QPushButton::clicked, this, &frmImport::OnStart);
    connect(m_buttonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_buttonFinish, &QPushButton::clicked, this, &QWidget::close);
    connect(m_buttonDetails, &QPushButton::clicked, this, [this] {
        if (m_run)
            ShowPassReport(m_run->Report(), m_names, this, m_state.programFolder);
    });
}

bool frmImport::FilesModified() const
{
    return m_run && m_run->FilesModified();
}

bool frmImport::RunInProgress() const
{
    return !m_buttonStart->isEnabled() && !m_buttonFinish->isEnabled();
}

void frmImport::OnOptionSource(int index, bool on)
{
    if (!on)
        return;
    if (m_buttonStart->isEnabled()) {
        m_sourceKind = index;
        UpdateImportStatus(ImportStatusMode::Ready);
    } else if (index != m_sourceKind) {
        // The source cannot change once Start was pressed.
        m_optionSource[std::size_t(m_sourceKind)]->setChecked(true);
    }
}

void frmImport::OnCheckDelete(bool on)
{
    // The deletion always happens; the box only says so.
    if (!on)
        m_checkDelete->setChecked(true);
}

void frmImport::ShowPicture(QLabel* picture)
{
    for (QLabel* each :
         {m_pictureNoDelete, m_pictureDelete, m_pictureFinished, m_pictureIncomplete})
        each->setVisible(each == picture);
}

void frmImport::UpdateImportStatus(ImportStatusMode mode)
{
    // A refresh after every output file would recount the target folder as often: with
    // thousands of files that is most of the window's time. The last refresh of a run is a
    // Finished or Incomplete, never put off.
    if (mode == ImportStatusMode::Refresh && m_sinceRefresh.isValid() &&
        m_sinceRefresh.elapsed() < kRefreshIntervalMs) {
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start(int(kRefreshIntervalMs - m_sinceRefresh.elapsed()) + 1);
        return;
    }
    m_refreshTimer.stop();
    if (mode != ImportStatusMode::Refresh)
        m_sourceProgressPending = false; // the whole count again, not how far the run is
    ShowPendingCameraCount();
    if (mode != ImportStatusMode::Refresh) {
        const auto kind = ImportSourceKind(m_sourceKind);
        m_labelSourceFolder->setText(QString::fromStdString(ImportSourcePattern(kind)));
        // The patterns are relative to the program folder; the tooltips say where that is.
        // Built piece by piece: GCC 12 warns falsely on "*" + std::string in Release builds.
        std::string sourcePattern = "*";
        sourcePattern += ImportSourceExtension(kind);
        m_labelSourceFolder->setToolTip(
            PathToQString(JoinPath(ImportSourceFolder(m_state, kind), sourcePattern)));
        m_labelTargetFolder->setToolTip(
            PathToQString(JoinPath(ImportTargetFolder(m_state), "*.asc")));
        m_sourceFileCount =
            CountFolderFiles(ImportSourceFolder(m_state, kind), ImportSourceExtension(kind));
        m_labelTargetFolder->setText(QString::fromStdString(ImportTargetPattern()));
    }
    const std::int32_t targetCount = CountFolderFiles(ImportTargetFolder(m_state), ".asc");
    m_sinceRefresh.start();
    switch (mode) {
    case ImportStatusMode::Refresh:
        break;
    case ImportStatusMode::Ready:
        ShowPicture(targetCount != 0 ? m_pictureDelete : m_pictureNoDelete);
        break;
    case ImportStatusMode::Finished:
        ShowPicture(m_pictureFinished);
        break;
    case ImportStatusMode::Incomplete:
        ShowPicture(m_pictureIncomplete);
        break;
    }
    const std::string filesWord = m_names.Caption(import_caption::kLabelNumberOfFiles);
    if (mode != ImportStatusMode::Refresh || m_sourceFilesDone == 0)
        m_labelSourceFiles->setText(ToDisplay(CountText(m_sourceFileCount, filesWord)));
    ShowPendingSourceProgress();
    m_labelTargetFiles->setText(ToDisplay(CountText(targetCount, filesWord)));
    QPalette palette = m_labelTargetFiles->palette();
    palette.setColor(QPalette::WindowText, mode == ImportStatusMode::Incomplete
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_labelTargetFiles->setPalette(palette);
}

void frmImport::ShowCameraCount(std::int32_t camerasRead)
{
    m_camerasRead = camerasRead;
    m_camerasToShow = camerasRead;
    ShowPendingCameraCount();
}

void frmImport::ShowProgress(const JobProgress& progress)
{
    if (progress.found >= 0 && progress.found != m_camerasShown) {
        m_camerasShown = progress.found;
        ShowCameraCount(static_cast<std::int32_t>(progress.found));
    }
    if (progress.done != m_sourceFilesDone) {
        m_sourceFilesDone = static_cast<std::int32_t>(progress.done);
        m_sourceProgressPending = true;
        ShowPendingSourceProgress();
    }
}

void frmImport::CameraCountReported(std::int32_t) {}

void frmImport::ShowPendingCameraCount()
{
    if (m_camerasToShow < 0)
        return;
    m_labelAddedRecords->setText(ToDisplay(
        CountText(m_camerasToShow, m_names.Caption(import_caption::kLabelNumberOfCameras))));
    m_camerasToShow = -1;
}

void frmImport::SourceFileDone()
{
    // Shown at the next refresh or event handling, like the camera count.
    ++m_sourceFilesDone;
    m_sourceProgressPending = true;
}

void frmImport::ShowPendingSourceProgress()
{
    if (!m_sourceProgressPending)
        return;
    const std::string of = m_names.Caption(common_caption::kCountOf);
    m_labelSourceFiles->setText(ToDisplay(
        std::to_string(m_sourceFilesDone) + " " + of + " " +
        CountText(m_sourceFileCount, m_names.Caption(import_caption::kLabelNumberOfFiles))));
    m_sourceProgressPending = false;
}

void frmImport::TargetEmptied()
{
    m_sourceFilesDone = 0;
    // The main window's lists named files that no longer exist.
    if (m_clearListBoxes)
        m_clearListBoxes();
}

void frmImport::OnStart()
{
    if (m_run)
        return;
    m_buttonStart->setEnabled(false);
    // Escape does nothing while the run goes on.
    m_escapeButton = nullptr;
    m_observer = std::make_unique<ImportWindowObserver>(*this);
    m_run = std::make_unique<ImportRun>(m_state, *m_observer, m_trash);
    // A target folder that is missing or cannot be emptied leaves everything as it was; only
    // the buttons move on.
    const auto kind = ImportSourceKind(m_sourceKind);
    m_job.Start([this, kind](std::stop_token stop, const JobProgressCallback& progress) {
        m_observer->Begin(std::move(stop), progress);
        return m_run->Run(kind);
    });
}

void frmImport::OnRunFinished()
{
    m_buttonCancel->setEnabled(false);
    m_buttonFinish->setEnabled(true);
    m_buttonDetails->setEnabled(!m_run->Report().Empty());
    m_buttonFinish->setFocus(Qt::OtherFocusReason);
    m_escapeButton = m_buttonFinish;
    ShowSummary(m_job.TakeResult());
    emit RunFinished();
}

void frmImport::RequestCancel()
{
    // The run sees it at its next check and ends Incomplete; the window stays.
    m_cancelRequested = true;
    m_job.Cancel();
}

void frmImport::ShowSummary(ImportVerdict verdict)
{
    const auto said = [this](const CaptionKey& entry) { return Said(m_names, entry); };
    QString sentence;
    if (verdict == ImportVerdict::TargetNotEmptied) {
        sentence = said(import_caption::kImportNotEmptied);
    } else if (m_cancelRequested) {
        sentence = said(import_caption::kImportStopped);
    } else {
        const std::int32_t failed =
            m_sourceKind == int(ImportSourceKind::Ov2) ? m_run->FailedOv2Files() : 0;
        const std::int32_t total = std::max(m_sourceFileCount, failed);
        sentence = said(import_caption::kImportFilesRead).arg(total - failed).arg(total);
        if (m_sourceKind == int(ImportSourceKind::Text) && m_camerasRead >= 0)
            sentence += QStringLiteral(", ") +
                        ToDisplay(CountText(
                            m_camerasRead, m_names.Caption(import_caption::kLabelNumberOfCameras)));
        QStringList trouble;
        if (failed > 0)
            trouble << said(import_caption::kImportFilesFailed).arg(failed);
        const std::uint64_t passedOver = m_run->Report().Count();
        if (m_sourceKind == int(ImportSourceKind::Text) && passedOver > 0)
            trouble << said(import_caption::kImportLinesPassedOver).arg(passedOver);
        if (!trouble.isEmpty())
            sentence += QStringLiteral("; ") + trouble.join(QStringLiteral(", "));
        if (!m_run->Report().Empty())
            sentence += QStringLiteral(" \u2014 ") + said(import_caption::kImportSeeDetails) +
                        QStringLiteral("\u2026");
        else
            sentence += QLatin1Char('.');
    }
    m_labelImportSummary->setText(sentence);
    m_labelImportSummary->setAccessibleName(sentence);
    m_labelImportSummary->setToolTip(sentence);
    const int height = m_labelImportSummary->heightForWidth(m_labelImportSummary->width());
    m_labelImportSummary->resize(m_labelImportSummary->width(), height);
    m_labelImportSummary->show();
    setFixedSize(width(), m_labelImportSummary->geometry().bottom() + 10);
}

void frmImport::closeEvent(QCloseEvent* event)
{
    if (RunInProgress()) {
        RequestCancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmImport::reject()
{
    if (RunInProgress()) {
        RequestCancel();
        return;
    }
    QDialog::reject();
}

void frmImport::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        if (m_escapeButton && m_escapeButton->isEnabled())
            m_escapeButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmImport::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (m_labelSourceName &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        ColourHeadings();
}

} // namespace rq
