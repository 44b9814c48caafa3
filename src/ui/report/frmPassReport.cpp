// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/report/frmPassReport.h"

#include "localisation/captions/ReportCaptions.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/UiText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace rq {

namespace {

// What the table sorts by: numbers by value, texts as they are shown.
constexpr int kSortRole = Qt::UserRole + 1;

// Matches without regard to case, so "MAP.OV2" counts. The length test has to come first: for a
// three-character path, size() - 4 would wrap round to a huge position and substr would throw.
bool IsOv2File(std::string_view path)
{
    return path.size() >= 4 && EqualsIgnoringCase(path.substr(path.size() - 4), ".ov2");
}

// A text cell; a tooltip holds it whole, for a column too narrow to show it.
QStandardItem* TextItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    // The model compares cells by kSortRole alone, so a text cell needs its text there as well as
    // on display.
    item->setData(text, kSortRole);
    item->setToolTip(text);
    return item;
}

} // namespace

// Keeps a copy of the report but only a reference to names, which must outlive the window, as must
// dialogs when one is passed in.
frmPassReport::frmPassReport(const PassReport& report, const cNamesClass& names, IDialogs* dialogs,
                             QWidget* parent)
    : QDialog(parent), m_report(report), m_names(names), m_dialogs(dialogs)
{
    // m_ownDialogs stays empty when the caller supplies dialogs; either way the rest of the class
    // uses only m_dialogs and does not delete it.
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>();
        m_dialogs = m_ownDialogs.get();
    }
    setObjectName(QStringLiteral("frmPassReport"));
    setWindowTitle(ToDisplay(names.Caption(report_caption::kTitlePassReport)));
    m_saveTitle = ToDisplay(names.Caption(report_caption::kTitleSaveReportDialogue));

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setSortRole(kSortRole);
    const QString byte = Said(names, report_caption::kReportByte) + QLatin1Char(' ');
    m_model->setHorizontalHeaderLabels(
        {ToDisplay(names.Caption(report_caption::kLabelReportFile)),
         ToDisplay(names.Caption(report_caption::kLabelReportLine)),
         ToDisplay(names.Caption(report_caption::kLabelReportReason)),
         ToDisplay(names.Caption(report_caption::kLabelReportText))});
    for (const PassReportEntry& entry : m_report.Entries()) {
        // An OV2 file has records, not lines: their place is a byte offset, and says so.
        auto* line = new QStandardItem;
        if (IsOv2File(entry.file))
            line->setText(byte + QString::number(entry.line));
        else
            line->setData(static_cast<qulonglong>(entry.line), Qt::DisplayRole);
        // Both kinds of place carry the plain number for sorting. By the shown text, "byte 10"
        // would come before "byte 9"; by value, 9 comes first.
        line->setData(static_cast<qulonglong>(entry.line), kSortRole);
        line->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The model takes ownership of the four items. Their order must match the header labels
        // above and the column numbers used for sorting below.
        m_model->appendRow({TextItem(ToDisplay(entry.file)), line,
                            TextItem(ToDisplay(entry.reason)), TextItem(ToDisplay(entry.text))});
    }
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("TableReport"));
    m_table->setModel(m_model);
    // By file, then by line: sorted by line first, as the sort keeps the order of equal rows.
    m_table->sortByColumn(1, Qt::AscendingOrder);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    // Turning this on sorts again by the header's current column, now the file, and leaves the
    // line order within a file intact. From here on a click on a header sorts.
    m_table->setSortingEnabled(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Measures the cells, so it has to follow the filling of the model.
    m_table->resizeColumnsToContents();
    m_table->setAccessibleName(windowTitle());

    auto* frameTotals =
        new QGroupBox(ToDisplay(names.Caption(report_caption::kFrameReportTotals)), this);
    frameTotals->setObjectName(QStringLiteral("FrameReportTotals"));
    m_totals = new QLabel(frameTotals);
    m_totals->setObjectName(QStringLiteral("LabelReportTotals"));
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString totals;
    for (const auto& [reason, count] : m_report.Totals())
        totals += ToDisplay(reason) + QStringLiteral(": ") + QString::number(count) + '\n';
    // Each reason ends with a line break; trimming drops the last one, so the label gets no blank
    // line at its foot. With no totals the label is empty.
    m_totals->setText(totals.trimmed());
    auto* totalsLayout = new QVBoxLayout(frameTotals);
    totalsLayout->addWidget(m_totals);

    m_buttonSave =
        new QPushButton(ToDisplay(names.Caption(report_caption::kButtonSaveReport)), this);
    m_buttonSave->setObjectName(QStringLiteral("ButtonSaveReport"));
    m_buttonClose =
        new QPushButton(ToDisplay(names.Caption(report_caption::kButtonCloseReport)), this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonCloseReport"));
    // Enter closes the window unless another button has the focus.
    m_buttonClose->setDefault(true);
    connect(m_buttonSave, &QPushButton::clicked, this, &frmPassReport::Save);
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonSave);
    buttons->addWidget(m_buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(frameTotals);
    layout->addLayout(buttons);
    resize(760, 480);
}

// Defined here because destroying m_ownDialogs needs the complete IDialogs, which the header only
// declares.
frmPassReport::~frmPassReport() = default;

// Takes the text from m_report and not from the table, so sorting by a header click does not
// change what is written.
Status frmPassReport::SaveTo(const QString& path) const
{
    return WriteWholeFile(PathFromQString(path), m_report.ToTsv());
}

// The window stays open whatever the outcome, so the user can try again with another path.
void frmPassReport::Save()
{
    FileDialogRequest request;
    request.title = m_saveTitle;
    request.folder = m_saveFolder;
    request.proposedName = QStringLiteral("Report.tsv");
    request.filter = Said(m_names, report_caption::kFilterTsvFile);
    request.defaultSuffix = QStringLiteral("tsv");
    const auto path = m_dialogs->AskSaveFile(this, request);
    // No path or an empty one means there is nowhere to write: leave without a message.
    if (!path || path->isEmpty())
        return;
    // Only a failure is reported; a successful save says nothing.
    if (!SaveTo(*path))
        m_dialogs->ShowExclamation(
            this, windowTitle(),
            FileFailureMessage(m_names, report_caption::kReportNotSaved, PathFromQString(*path)));
}

// exec returns only once the window is closed, so the window can live on the stack and the
// references it holds need to last only for this call. The folder is set before exec, as Save
// reads it while the window is open.
void ShowPassReport(const PassReport& report, const cNamesClass& names, QWidget* parent,
                    const std::string& saveFolder, IDialogs* dialogs)
{
    frmPassReport window(report, names, dialogs, parent);
    window.SetSaveFolder(PathToQString(saveFolder));
    window.exec();
}

} // namespace rq
