// SPDX-License-Identifier: GPL-3.0-or-later
// The import window's load, its status refresh, the close rule and the import run.
#include "ui/import/frmImport.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "import/ImportFolders.h"
#include "localisation/WindowTexts.h"
#include "localisation/cNamesClass.h"
#include "platform/FileServices.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "ui/report/frmPassReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <algorithm>

namespace rq {

namespace {
// The conversions offer to handle input once per line and once per record; handling it this
// often keeps the window responsive and a cancel prompt without slowing a large import.
constexpr auto kEventInterval = std::chrono::milliseconds(15);
// Nobody reads a count that changes more often.
constexpr auto kRefreshInterval = std::chrono::milliseconds(33);
} // namespace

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

bool frmImport::RefreshDue()
{
    const auto now = std::chrono::steady_clock::now();
    return now - m_lastRefresh >=
           std::max<std::chrono::steady_clock::duration>(kRefreshInterval, 9 * m_lastCountCost);
}

void frmImport::UpdateImportStatus(ImportStatusMode mode)
{
    // A refresh after every output file would recount the target folder as often: with
    // thousands of files that is most of the run. The last refresh of a run is never skipped.
    if (mode == ImportStatusMode::Refresh && !RefreshDue()) {
        if (RunInProgress())
            ProcessPendingInput();
        return;
    }
    if (mode != ImportStatusMode::Refresh)
        m_sourceProgressPending = false; // the whole count again, not how far the run is
    ShowPendingCameraCount();
    if (mode != ImportStatusMode::Refresh) {
        const auto kind = ImportSourceKind(m_sourceKind);
        m_labelSourceFolder->setText(QString::fromStdString(ImportSourcePattern(kind)));
        // The patterns are relative to the program folder; the tooltips say where that is.
        m_labelSourceFolder->setToolTip(PathToQString(JoinPath(
            ImportSourceFolder(m_state, kind), "*" + std::string(ImportSourceExtension(kind)))));
        m_labelTargetFolder->setToolTip(
            PathToQString(JoinPath(ImportTargetFolder(m_state), "*.asc")));
        m_sourceFileCount =
            CountFolderFiles(ImportSourceFolder(m_state, kind), ImportSourceExtension(kind));
        m_labelTargetFolder->setText(QString::fromStdString(ImportTargetPattern()));
    }
    const auto countStart = std::chrono::steady_clock::now();
    const std::int32_t targetCount = CountFolderFiles(ImportTargetFolder(m_state), ".asc");
    m_lastRefresh = std::chrono::steady_clock::now();
    m_lastCountCost = m_lastRefresh - countStart;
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
    const std::string filesWord = m_names.LabelNumberOfFiles();
    if (mode != ImportStatusMode::Refresh || m_sourceFilesDone == 0)
        m_labelSourceFiles->setText(ToDisplay(CountText(m_sourceFileCount, filesWord)));
    ShowPendingSourceProgress();
    m_labelTargetFiles->setText(ToDisplay(CountText(targetCount, filesWord)));
    QPalette palette = m_labelTargetFiles->palette();
    palette.setColor(QPalette::WindowText, mode == ImportStatusMode::Incomplete
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_labelTargetFiles->setPalette(palette);
    if (RunInProgress())
        ProcessEventsNow();
}

void frmImport::ShowCameraCount(std::int32_t camerasRead)
{
    m_camerasRead = camerasRead;
    // Shown when the window next handles its events: a label text per 97 cameras would cost
    // more than reading them.
    m_camerasToShow = camerasRead;
}

void frmImport::ShowPendingCameraCount()
{
    if (m_camerasToShow < 0)
        return;
    m_labelAddedRecords->setText(
        ToDisplay(CountText(m_camerasToShow, m_names.LabelNumberOfCameras())));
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
    const std::string of = m_names.Text(text::kCountOf.key, text::kCountOf.builtIn);
    m_labelSourceFiles->setText(
        ToDisplay(std::to_string(m_sourceFilesDone) + " " + of + " " +
                  CountText(m_sourceFileCount, m_names.LabelNumberOfFiles())));
    m_sourceProgressPending = false;
}

void frmImport::TargetEmptied()
{
    m_sourceFilesDone = 0;
    // The main window's lists named files that no longer exist.
    if (m_clearListBoxes)
        m_clearListBoxes();
}

void frmImport::ProcessPendingInput()
{
    // Reading the clock costs more than the line it is asked for; every 32nd call is plenty.
    if ((++m_pendingInputCalls & 31U) == 0 &&
        std::chrono::steady_clock::now() - m_lastEvents >= kEventInterval)
        ProcessEventsNow();
}

void frmImport::ProcessEventsNow()
{
    ShowPendingCameraCount();
    ShowPendingSourceProgress();
    QCoreApplication::processEvents();
    m_lastEvents = std::chrono::steady_clock::now();
}

void frmImport::OnStart()
{
    if (m_run)
        return;
    m_buttonStart->setEnabled(false);
    // Escape does nothing while the run goes on.
    m_escapeButton = nullptr;
    m_lastEvents = std::chrono::steady_clock::now();
    m_run = std::make_unique<ImportRun>(m_state, *this, m_trash);
    // A target folder that is missing or cannot be emptied leaves everything as it was; only
    // the buttons move on.
    const ImportVerdict verdict = m_run->Run(ImportSourceKind(m_sourceKind));

    m_buttonCancel->setEnabled(false);
    m_buttonFinish->setEnabled(true);
    m_buttonDetails->setEnabled(!m_run->Report().Empty());
    m_buttonFinish->setFocus(Qt::OtherFocusReason);
    m_escapeButton = m_buttonFinish;
    ShowSummary(verdict);
}

void frmImport::ShowSummary(ImportVerdict verdict)
{
    const auto said = [this](const WindowText& entry) { return Said(m_names, entry); };
    QString sentence;
    if (verdict == ImportVerdict::TargetNotEmptied) {
        sentence = said(text::kImportNotEmptied);
    } else if (m_cancelRequested) {
        sentence = said(text::kImportStopped);
    } else {
        const std::int32_t failed =
            m_sourceKind == int(ImportSourceKind::Ov2) ? m_run->FailedOv2Files() : 0;
        const std::int32_t total = std::max(m_sourceFileCount, failed);
        sentence = said(text::kImportFilesRead).arg(total - failed).arg(total);
        if (m_sourceKind == int(ImportSourceKind::Text) && m_camerasRead >= 0)
            sentence += QStringLiteral(", ") +
                        ToDisplay(CountText(m_camerasRead, m_names.LabelNumberOfCameras()));
        QStringList trouble;
        if (failed > 0)
            trouble << said(text::kImportFilesFailed).arg(failed);
        const std::uint64_t passedOver = m_run->Report().Count();
        if (m_sourceKind == int(ImportSourceKind::Text) && passedOver > 0)
            trouble << said(text::kImportLinesPassedOver).arg(passedOver);
        if (!trouble.isEmpty())
            sentence += QStringLiteral("; ") + trouble.join(QStringLiteral(", "));
        if (!m_run->Report().Empty())
            sentence += QStringLiteral(" \u2014 ") + said(text::kImportSeeDetails) +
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
        // The run sees the flag at its next check and ends Incomplete; the window stays.
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmImport::reject()
{
    if (RunInProgress()) {
        m_cancelRequested = true;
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
