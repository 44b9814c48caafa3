// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/Dialogs.h"

#include <QStringList>

#include <deque>

namespace rq::test {

// Dialogs answered in advance: each file or folder dialog takes the next queued answer (nullopt
// is a cancel), each question the next queued Yes or No (Yes when none is queued); every
// request, message and question is recorded for the test to check.
class ScriptedDialogs : public IDialogs
{
public:
    void SetNextFileName(std::optional<QString> answer) { m_answers.push_back(std::move(answer)); }

    std::optional<QString> AskSaveFile(QWidget*, const FileDialogRequest& request) override
    {
        saveRequests.push_back(request);
        return Next();
    }
    std::optional<QString> AskOpenFile(QWidget*, const FileDialogRequest& request) override
    {
        openRequests.push_back(request);
        return Next();
    }
    std::optional<QString> AskFolder(QWidget*, const FileDialogRequest& request) override
    {
        folderRequests.push_back(request);
        return Next();
    }
    void ShowExclamation(QWidget*, const QString& title, const QString& text) override
    {
        messageTitles.push_back(title);
        messageTexts.push_back(text);
    }
    // Yes unless the test queued another answer.
    void SetNextAnswer(bool yes) { m_yesNo.push_back(yes); }
    bool AskYesNo(QWidget*, const QString&, const QString& text) override
    {
        questions.push_back(text);
        if (m_yesNo.empty())
            return true;
        const bool yes = m_yesNo.front();
        m_yesNo.pop_front();
        return yes;
    }

    std::vector<FileDialogRequest> saveRequests;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> folderRequests;
    QStringList questions;
    QStringList messageTitles;
    QStringList messageTexts;

private:
    std::optional<QString> Next()
    {
        if (m_answers.empty())
            return std::nullopt;
        const bool cancelled = !m_answers.front().has_value();
        const QString name = cancelled ? QString() : *m_answers.front();
        m_answers.pop_front();
        if (cancelled)
            return std::nullopt;
        return name;
    }
    std::deque<std::optional<QString>> m_answers;
    std::deque<bool> m_yesNo;
};

} // namespace rq::test
