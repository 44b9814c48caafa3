// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmExport.h"

#include "core/UserSettings.h"
#include "duplicates/HeldDuplicates.h"
#include "export/ExportPass.h"
#include "export/ExportResults.h"
#include "localisation/captions/CommonCaptions.h"
#include "localisation/captions/ExportCaptions.h"
#include "localisation/captions/ImportCaptions.h"
#include "platform/InterruptSignals.h"
#include "ui/common/TitleBar.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "widgets/PictureBox.h"
#include "widgets/Rounding.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace rq {

namespace {

// Nobody sees more than some 30 pictures a second; a redraw per file of a long list would
// cost more than the file.
constexpr double kRedrawIntervalMs = 33;
// The whole pass shows for at least this long, and the full bar for the pause.
constexpr double kShortestPassMs = 200;
constexpr int kClosingPauseMs = 500;

} // namespace

frmExport::frmExport(AppState& state, const cNamesClass& names, IUserSettingsStore& store,
                     QWidget* mainWindow)
    : QDialog(mainWindow), m_state(state), m_names(names), m_store(store)
{
    m_drawTimer.setSingleShot(true);
    m_drawTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_drawTimer, &QTimer::timeout, this, &frmExport::ShowDueSteps);
    connect(&m_job, &JobRunner::ProgressChanged, this, &frmExport::UpdateExportProgress);
    connect(&m_job, &JobRunner::Finished, this, &frmExport::OnPassFinished);
    setObjectName(QStringLiteral("frmExport"));
    // No close button: the window closes itself when the pass is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    ApplyWindowFont(this);
    setFixedSize(TwipsToPixels(6990), TwipsToPixels(1830));
    if (mainWindow)
        move(mainWindow->pos() + QPoint(TwipsToPixels(1780), TwipsToPixels(3300)));

    const bool append = state.exportMode == ExportMode::AppendToFile;
    setWindowTitle(ToDisplay(append ? names.Caption(export_caption::kTitleAppendSpeedCameras)
                                    : names.Caption(export_caption::kTitleExportSpeedCameras)));
    m_labelProgress = new QLabel(this);
    m_labelProgress->setObjectName(QStringLiteral("LabelProgress"));
    m_labelProgress->setText(
        ToDisplay(append ? names.Caption(export_caption::kLabelAppendingSpeedCameras)
                         : names.Caption(export_caption::kLabelExportingSpeedCameras)) +
        QStringLiteral("..."));
    QRect labelRect(TwipsToPixels(480), TwipsToPixels(360), TwipsToPixels(3615),
                    TwipsToPixels(255));
    m_picProgress = new PictureBox(this);
    m_picProgress->setObjectName(QStringLiteral("picProgress"));
    m_picProgress->setGeometry(TwipsToPixels(480), TwipsToPixels(720), TwipsToPixels(6025),
                               TwipsToPixels(285));
    // A longer caption than the English one may use the width of the bar below it.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_labelProgress->text());
    if (textWidth >= labelRect.width())
        labelRect.setWidth(std::max(labelRect.width(), m_picProgress->width()));
    m_labelProgress->setGeometry(labelRect);

    m_picProgress->setAccessibleName(ToDisplay(names.Caption(export_caption::kProgressName)));
    m_picProgress->setAccessibleDescription(m_labelProgress->text());
    m_progressBar.SetPicBox(m_picProgress);
    m_progressBar.SetMin(0);
    m_progressBar.SetMax(200);
    m_progressBar.SetShowText(true);
    m_progressBar.SetFont(m_picProgress->font());
    m_progressBar.SetBackColor(kSysButtonFace);
    m_progressBar.SetBarColor(kSysHighlight);

    // Under the bar: how far the pass is, and the way to stop it.
    m_labelProgressCount = new QLabel(this);
    m_labelProgressCount->setObjectName(QStringLiteral("LabelProgressCount"));
    m_labelProgressCount->setTextFormat(Qt::PlainText);
    m_labelProgressCount->setGeometry(m_picProgress->x(), m_picProgress->geometry().bottom() + 9,
                                      m_picProgress->width() - 112, 17);
    m_buttonCancel = new QPushButton(ToDisplay(names.Caption(import_caption::kButtonCancel)), this);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_buttonCancel->setAutoDefault(false);
    m_buttonCancel->setGeometry(m_picProgress->geometry().right() + 1 - 100,
                                m_picProgress->geometry().bottom() + 5, 100, 25);
    connect(m_buttonCancel, &QPushButton::clicked, this, &frmExport::OnCancel);
    ShowFileCount();
}

void frmExport::ShowFileCount()
{
    const std::size_t total =
        m_totalFiles > 0 ? std::size_t(m_totalFiles) : m_state.exportWorkList.size();
    const std::string of = m_names.Caption(common_caption::kCountOf);
    // As the import window counts: "120 of 30000 File(s)".
    m_labelProgressCount->setText(
        ToDisplay(std::to_string(m_shownFiles) + " " + of + " " + std::to_string(total) + " " +
                  m_names.Caption(import_caption::kLabelNumberOfFiles) + "(s)"));
}

void frmExport::OnCancel()
{
    // The pass sees the stop between blocks of lines and between files and ends as a failure
    // that leaves the target as it was; the window closes when it has.
    m_buttonCancel->setEnabled(false);
    m_cancelAsked = true;
    m_job.Cancel();
}

frmExport::~frmExport() = default;

bool frmExport::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ScheduleRun();
    return QDialog::event(event);
}

void frmExport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LimitTitleBarButtons(this, TitleBarButtons::None);
    // Also when the window manager never activates the window: a pass that never starts would
    // leave a modal window without a button on the screen.
    ScheduleRun();
}

void frmExport::ScheduleRun()
{
    if (m_started)
        return;
    m_started = true;
    // Out of the event handler, so the window is drawn before the pass begins.
    QTimer::singleShot(0, this, &frmExport::RunOnce);
}

void frmExport::RunOnce()
{
    const std::size_t files = std::max<std::size_t>(m_state.exportWorkList.size(), 1);
    m_stepMs = kShortestPassMs / double(files);
    // A stop signal ends the pass as a failure; the program then ends with its status.
    ExportPassOptions options;
    options.interrupted = [] { return InterruptSignals::Caught() != 0; };
    m_clock.start();
    const bool leaveOutDuplicates = m_state.exportLeaveOutDuplicates;
    m_job.Start([request = MakeExportRequest(m_state, m_exportFileName, std::move(options)),
                 leaveOutDuplicates](std::stop_token stop, const JobProgressCallback& progress) {
        ExportRequest run = request;
        // The duplicates are decided once the pass has read every camera; it then writes all
        // but those.
        if (leaveOutDuplicates)
            run.options.heldLeaveOut =
                std::make_shared<HeldDuplicates>(request.workList, DuplicateOptions{});
        return RunExportPass(run, std::move(stop), progress);
    });
    // Cancel pressed before the pass began.
    if (m_cancelAsked)
        m_job.Cancel();
}

void frmExport::UpdateExportProgress(const JobProgress& progress)
{
    m_reportedFiles = progress.done;
    m_totalFiles = progress.total;
    ShowDueSteps();
}

void frmExport::ShowDueSteps()
{
    if (m_totalFiles <= 0) {
        if (m_passOver)
            CloseAfterPause();
        return;
    }
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    // The bar never runs ahead of the pass, and each step comes at least 200 / N ms after the
    // one before it.
    const auto stepsSince = static_cast<std::int64_t>(std::floor((now - m_shownAtMs) / m_stepMs));
    const std::int64_t allowed = std::min(m_reportedFiles, m_shownFiles + stepsSince);
    const std::int32_t value =
        RoundHalfEven(double(allowed) * m_progressBar.Max() / double(m_totalFiles));
    const bool last = m_passOver && allowed == m_reportedFiles;
    const double redrawAt = m_lastDrawnMs < 0 ? 0 : m_lastDrawnMs + kRedrawIntervalMs;
    if (value != m_progressBar.Value()) {
        // The last value of a pass is drawn at once, the others not too often.
        if (!last && now < redrawAt) {
            WakeAt(redrawAt, now);
            return;
        }
        ShowValue(value);
        m_shownFiles = allowed;
        // From when the step was drawn, not when it was decided: a slow draw on a busy
        // machine must not shorten the wait before the next one.
        m_shownAtMs = m_lastDrawnMs;
        ShowFileCount();
    }
    if (allowed < m_reportedFiles) {
        const double nextStep = m_shownAtMs + double(allowed - m_shownFiles + 1) * m_stepMs;
        WakeAt(std::max(nextStep, redrawAt), now);
        return;
    }
    if (m_passOver)
        CloseAfterPause();
}

void frmExport::WakeAt(double dueMs, double nowMs)
{
    m_drawTimer.start(int(dueMs - nowMs) + 1);
}

void frmExport::ShowValue(std::int32_t value)
{
    m_progressBar.SetValue(value);
    m_lastDrawnMs = double(m_clock.nsecsElapsed()) / 1e6;
    emit ProgressShown(m_progressBar.Value());
}

void frmExport::OnPassFinished()
{
    m_passResult = m_job.TakeResult();
    m_state.exportCounters = m_passResult.counters;
    m_state.exportReport = m_passResult.report;
    if (m_passResult.Succeeded()) {
        m_exportResultsValid = true;
        if (GetUserFlag(m_store, kSettingSaveResults))
            m_resultsFileFailed = !WriteExportResultsFile(m_state, m_names);
    }
    m_passOver = true;
    m_buttonCancel->setEnabled(false);
    emit PassOver();
    if (m_cancelAsked) {
        // Stopped: no bar to catch up with.
        CloseAfterPause();
        return;
    }
    ShowDueSteps();
}

void frmExport::CloseAfterPause()
{
    m_drawTimer.stop();
    QTimer::singleShot(kClosingPauseMs, Qt::PreciseTimer, this, [this] {
        m_finished = true;
        done(QDialog::Accepted);
    });
}

void frmExport::closeEvent(QCloseEvent* event)
{
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void frmExport::keyPressEvent(QKeyEvent* event)
{
    // Escape stops the pass, as Cancel does; it never closes the window by itself.
    if (event->key() == Qt::Key_Escape) {
        if (m_buttonCancel->isEnabled())
            m_buttonCancel->click();
        event->accept();
    } else
        QDialog::keyPressEvent(event);
}

void frmExport::reject()
{
    if (m_finished)
        QDialog::reject();
}

} // namespace rq
