// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"
#include "sources/AddRun.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace rq {

template <typename Result> class Job;
class IDialogs;

// Adding cameras from other sources: runs the add job off the window thread as soon as it is
// shown, with a line of progress (bytes read, cameras so far) and Cancel; then the figures
// per source, Details… for every element passed over, and Close.
class frmAdd : public QDialog
{
    Q_OBJECT

public:
    frmAdd(AddRequest request, const cNamesClass& names, IDialogs* dialogs, QWidget* parent);
    ~frmAdd() override;

    // The camera files the add wrote (names in the camera folder), once it has finished.
    std::vector<std::string> FilesAdded() const;
    bool Running() const;
    const std::optional<AddResult>& Result() const { return m_result; }

    // The figures of a finished add, one line per source.
    static QString FiguresText(const AddResult& result, const cNamesClass& names);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Start();
    void ShowProgress(std::int64_t done, std::int64_t total, std::int64_t cameras);
    void Finish();

    AddRequest m_request;
    const cNamesClass& m_names;
    IDialogs* m_dialogs = nullptr;
    Job<AddResult>* m_job = nullptr;
    bool m_started = false;
    std::optional<AddResult> m_result;
    QLabel* m_labelAdding = nullptr;
    QLabel* m_labelProgress = nullptr;
    QPlainTextEdit* m_figures = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPushButton* m_buttonDetails = nullptr;
    QPushButton* m_buttonClose = nullptr;
};

} // namespace rq
