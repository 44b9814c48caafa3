// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PassReport.h"
#include "localisation/cNamesClass.h"
#include "platform/Failure.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace rq {

class IDialogs;

// The lines a pass passed over: a table of file, line (an OV2 file's byte offset), reason and
// text, sorted by file and line and sortable by any column, the totals per reason below it,
// and Save, which writes the report as tab-separated text and says when it cannot. Shown
// modally; holds a copy of the report.
class frmPassReport : public QDialog
{
    Q_OBJECT

public:
    // dialogs: the save dialog's seam; the real dialogs when null.
    frmPassReport(const PassReport& report, const cNamesClass& names, IDialogs* dialogs,
                  QWidget* parent);
    ~frmPassReport() override;

    // Writes the report to path as TableReport's TSV; false when it cannot be written.
    Status SaveTo(const QString& path) const;
    // Where the save dialog starts (the program folder).
    void SetSaveFolder(const QString& folder) { m_saveFolder = folder; }

private:
    void Save();

    PassReport m_report;
    const cNamesClass& m_names;
    QString m_saveFolder;
    std::unique_ptr<IDialogs> m_ownDialogs;
    IDialogs* m_dialogs = nullptr;
    QString m_saveTitle;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_totals = nullptr;
    QPushButton* m_buttonSave = nullptr;
    QPushButton* m_buttonClose = nullptr;
};

// Opens the window for the report, modally; Save starts in saveFolder.
void ShowPassReport(const PassReport& report, const cNamesClass& names, QWidget* parent,
                    const std::string& saveFolder, IDialogs* dialogs = nullptr);

} // namespace rq
