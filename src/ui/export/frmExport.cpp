// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmExport.h"

#include "core/UserSettings.h"
#include "export/ExportPass.h"
#include "export/ExportResults.h"
#include "localisation/WindowTexts.h"
#include "platform/InterruptSignals.h"
#include "ui/common/TitleBar.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "ui/export/Twips.h"
#include "widgets/PictureBox.h"
#include "widgets/Rounding.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace rq {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(33);

IPacingClock& ClockOrOwn(IPacingClock* clock, std::unique_ptr<SteadyPacingClock>& own)
{
    if (clock)
        return *clock;
    own = std::make_unique<SteadyPacingClock>();
    return *own;
}

} // namespace

frmExport::frmExport(AppState& state, const cNamesClass& names, IUserSettingsStore& store,
                     QWidget* mainWindow, IPacingClock* clock)
    : QDialog(mainWindow), m_state(state), m_names(names), m_store(store),
      m_timer(ClockOrOwn(clock, m_ownClock))
{
    m_clock = clock ? clock : m_ownClock.get();
    setObjectName(QStringLiteral("frmExport"));
    // No close button: the window closes itself when the pass is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    ApplyWindowFont(this);
    setFixedSize(TwipsToPixels(6990), TwipsToPixels(1830));
    if (mainWindow)
        move(mainWindow->pos() + QPoint(TwipsToPixels(1780), TwipsToPixels(3300)));

    const bool append = state.exportMode == kAppendToFile;
    setWindowTitle(
        ToDisplay(append ? names.TitleAppendSpeedCameras() : names.TitleExportSpeedCameras()));
    m_labelProgress = new QLabel(this);
    m_labelProgress->setObjectName(QStringLiteral("LabelProgress"));
    m_labelProgress->setText(ToDisplay(append ? names.LabelAppendingSpeedCameras()
                                              : names.LabelExportingSpeedCameras()) +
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

    m_picProgress->setAccessibleName(
        ToDisplay(names.Text(text::kProgressName.key, text::kProgressName.builtIn)));
    m_picProgress->setAccessibleDescription(m_labelProgress->text());
    m_progressBar.SetPicBox(m_picProgress);
    m_progressBar.SetMin(0);
    m_progressBar.SetMax(200);
    m_progressBar.SetShowText(true);
    m_progressBar.SetFont(m_picProgress->font());
    m_progressBar.SetBackColor(kSysButtonFace);
    m_progressBar.SetBarColor(kSysHighlight);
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
    m_timer.Start(200.0 / double(files));
    // A stop signal ends the pass as a failure; the program then ends with its status.
    ExportPassOptions options;
    options.interrupted = [] { return InterruptSignals::Caught() != 0; };
    m_passResult = RunExportPassDetailed(
        m_state, m_exportFileName,
        [this](std::int16_t current, std::int16_t total) { UpdateExportProgress(current, total); },
        options);
    if (m_passResult.Succeeded()) {
        m_exportResultsValid = true;
        if (GetUserFlag(m_store, kSettingSaveResults))
            WriteExportResultsFile(m_state, m_names);
    }
    ShowPendingValue();
    m_timer.Start(500);
    m_timer.WaitUntilElapsed([this] { LetEventsRun(); });
    m_finished = true;
    done(QDialog::Accepted);
}

void frmExport::UpdateExportProgress(std::int16_t current, std::int16_t total)
{
    m_timer.WaitUntilElapsed([this] { LetEventsRun(); });
    if (total > 0) {
        const std::int32_t product = std::int32_t(current) * m_progressBar.Max();
        const std::int32_t value = RoundHalfEven(double(product) / double(total));
        // The bar has 200 steps: most files of a long list leave it as it is, and a redraw per
        // file would cost more than the file. Nor does anyone see more than some 30 pictures a
        // second; the minimum delays between steps stay as they are.
        if (value != m_progressBar.Value())
            m_pendingValue = value;
        if (m_pendingValue >= 0 && m_clock->Now() - m_lastDrawn >= kRedrawInterval) {
            ShowPendingValue();
            LetEventsRun();
        }
    }
    m_timer.Start(0);
}

void frmExport::ShowPendingValue()
{
    if (m_pendingValue < 0)
        return;
    m_progressBar.SetValue(m_pendingValue);
    m_pendingValue = -1;
    m_lastDrawn = m_clock->Now();
    emit ProgressShown(m_progressBar.Value());
}

void frmExport::LetEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    // Escape would reject the dialog; a pass cannot be cancelled.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        QDialog::keyPressEvent(event);
}

void frmExport::reject()
{
    if (m_finished)
        QDialog::reject();
}

} // namespace rq
