// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QWidget;

namespace rq {

// What a standard file dialog is asked for.
struct FileDialogRequest
{
    QString title;
    QString folder;
    QString proposedName;
    QString filter;        // "Text File (*.txt)"
    QString defaultSuffix; // "txt"
    // Save dialog: ask before a chosen file that exists is overwritten.
    bool confirmOverwrite = false;
    // Open dialog: only a file that exists can be chosen.
    bool fileMustExist = false;
};

// The file dialogs and message boxes the windows show, behind one seam so a test can answer
// them in advance.
class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // Save dialog, asking before overwriting when the request says so. The chosen full path,
    // or nullopt when cancelled.
    virtual std::optional<QString> AskSaveFile(QWidget* parent,
                                               const FileDialogRequest& request) = 0;
    // Open dialog, taking only an existing file when the request says so.
    virtual std::optional<QString> AskOpenFile(QWidget* parent,
                                               const FileDialogRequest& request) = 0;
    // Open dialog for several existing files; nullopt when cancelled. By default the one-file
    // dialog, for a seam that answers only that.
    virtual std::optional<QStringList> AskOpenFiles(QWidget* parent,
                                                    const FileDialogRequest& request)
    {
        if (const auto one = AskOpenFile(parent, request))
            return QStringList{*one};
        return std::nullopt;
    }
    // A folder dialog starting at request.folder (title and folder of the request are used);
    // the chosen folder, or nullopt when cancelled.
    virtual std::optional<QString> AskFolder(QWidget* parent, const FileDialogRequest& request) = 0;
    // A message box with an exclamation icon and one OK button.
    virtual void ShowExclamation(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with Yes and No, No the default: true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Sets up a file dialog as the request says, a save or an open dialog.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);

// The real dialogs.
class QtDialogs : public IDialogs
{
public:
    std::optional<QString> AskSaveFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> AskOpenFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QStringList> AskOpenFiles(QWidget* parent,
                                            const FileDialogRequest& request) override;
    std::optional<QString> AskFolder(QWidget* parent, const FileDialogRequest& request) override;
    void ShowExclamation(QWidget* parent, const QString& title, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace rq
