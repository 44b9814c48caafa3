// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/report/frmPassReport.h"

#include "platform/TextFile.h"
#include "ui/common/Dialogs.h"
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

frmPassReport::frmPassReport(const PassReport& report, const cNamesClass& names, IDialogs* dialogs,
                             QWidget* parent)
    : QDialog(parent), m_report(report), m_dialogs(dialogs)
{
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>();
        m_dialogs = m_ownDialogs.get();
    }
    setObjectName(QStringLiteral("frmPassReport"));
    setWindowTitle(ToDisplay(names.TitlePassReport()));
    m_saveTitle = ToDisplay(names.TitleSaveReportDialogue());

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels(
        {ToDisplay(names.LabelReportFile()), ToDisplay(names.LabelReportLine()),
         ToDisplay(names.LabelReportReason()), ToDisplay(names.LabelReportText())});
    for (const PassReportEntry& entry : m_report.Entries()) {
        auto* line = new QStandardItem;
        // A number, so that the column sorts by value.
        line->setData(static_cast<qulonglong>(entry.line), Qt::DisplayRole);
        m_model->appendRow({new QStandardItem(ToDisplay(entry.file)), line,
                            new QStandardItem(ToDisplay(entry.reason)),
                            new QStandardItem(ToDisplay(entry.text))});
    }
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("TableReport"));
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    m_table->setAccessibleName(windowTitle());

    auto* frameTotals = new QGroupBox(ToDisplay(names.FrameReportTotals()), this);
    frameTotals->setObjectName(QStringLiteral("FrameReportTotals"));
    m_totals = new QLabel(frameTotals);
    m_totals->setObjectName(QStringLiteral("LabelReportTotals"));
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString totals;
    for (const auto& [reason, count] : m_report.Totals())
        totals += ToDisplay(reason) + QStringLiteral(": ") + QString::number(count) + '\n';
    m_totals->setText(totals.trimmed());
    auto* totalsLayout = new QVBoxLayout(frameTotals);
    totalsLayout->addWidget(m_totals);

    m_buttonSave = new QPushButton(ToDisplay(names.ButtonSaveReport()), this);
    m_buttonSave->setObjectName(QStringLiteral("ButtonSaveReport"));
    m_buttonClose = new QPushButton(ToDisplay(names.ButtonCloseReport()), this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonCloseReport"));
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

frmPassReport::~frmPassReport() = default;

bool frmPassReport::SaveTo(const QString& path) const
{
    return WriteWholeFile(PathFromQString(path), m_report.ToTsv());
}

void frmPassReport::Save()
{
    FileDialogRequest request;
    request.title = m_saveTitle;
    request.proposedName = QStringLiteral("Report.tsv");
    request.filter = QStringLiteral("Tab-Separated Text (*.tsv)");
    request.defaultSuffix = QStringLiteral("tsv");
    if (const auto path = m_dialogs->AskSaveFile(this, request))
        SaveTo(*path);
}

void ShowPassReport(const PassReport& report, const cNamesClass& names, QWidget* parent,
                    IDialogs* dialogs)
{
    frmPassReport window(report, names, dialogs, parent);
    window.exec();
}

} // namespace rq
