// The import window's load, its status refresh, the close rule and the import run.
#include "ui/import/frmImport.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "import/ImportFolders.h"
#include "localisation/cNamesClass.h"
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

namespace rq {

namespace {
// The conversions offer to handle input once per line and once per record; handling it this
// often keeps the window responsive and a cancel prompt without slowing a large import.
constexpr auto kEventInterval = std::chrono::milliseconds(15);
} // namespace

frmImport::frmImport(const AppState& state, const cNamesClass& names, QWidget* owner,
                     std::function<void()> clearListBoxes)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state), m_names(names), m_clearListBoxes(std::move(clearListBoxes))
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
    // First in the tab order.
    m_buttonStart->setFocus(Qt::OtherFocusReason);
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
            ShowPassReport(m_run->Report(), m_names, this);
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
    ShowPendingCameraCount();
    if (mode != ImportStatusMode::Refresh) {
        const auto kind = ImportSourceKind(m_sourceKind);
        m_labelSourceFolder->setText(QString::fromStdString(ImportSourcePattern(kind)));
        m_sourceFileCount =
            CountFolderFiles(ImportSourceFolder(m_state, kind), ImportSourceExtension(kind));
        m_labelTargetFolder->setText(QString::fromStdString(ImportTargetPattern()));
    }
    const std::int32_t targetCount = CountFolderFiles(ImportTargetFolder(m_state), ".asc");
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
    m_labelSourceFiles->setText(ToDisplay(CountText(m_sourceFileCount, filesWord)));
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

void frmImport::TargetEmptied()
{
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
    m_run = std::make_unique<ImportRun>(m_state, *this);
    // A target folder that is missing or cannot be emptied leaves everything as it was; only
    // the buttons move on.
    m_run->Run(ImportSourceKind(m_sourceKind));

    m_buttonCancel->setEnabled(false);
    m_buttonFinish->setEnabled(true);
    m_buttonDetails->setEnabled(!m_run->Report().Empty());
    m_buttonFinish->setFocus(Qt::OtherFocusReason);
    m_escapeButton = m_buttonFinish;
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
