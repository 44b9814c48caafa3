// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace rq {

// Puts the application's questions to the user through Qt's file dialogs and message boxes. File
// requests go through this function, which copies the request into the dialog; the callers then
// run it modally and return the chosen path, or nullopt when the user cancels. The folder dialog
// sets itself up, as it needs just a title and a folder. Nothing is kept between calls.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save)
{
    dialog.setWindowTitle(request.title);
    dialog.setDirectory(request.folder);
    dialog.setNameFilter(request.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save has to accept a name that does not exist yet, so fileMustExist counts for open
    // dialogs alone.
    dialog.setFileMode(save || !request.fileMustExist ? QFileDialog::AnyFile
                                                      : QFileDialog::ExistingFile);
    // With "txt", a typed name "list" comes back as "list.txt".
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.proposedName);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The Qt option is the reverse of the request's flag. A request left at its default therefore
    // gets an existing file back without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
}

namespace {

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    QFileDialog dialog(parent);
    PrepareFileDialog(dialog, request, save);
    // The check for an empty list protects the front() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

std::optional<QString> QtDialogs::AskSaveFile(QWidget* parent, const FileDialogRequest& request)
{
    return RunFileDialog(parent, request, true);
}

std::optional<QString> QtDialogs::AskOpenFile(QWidget* parent, const FileDialogRequest& request)
{
    return RunFileDialog(parent, request, false);
}

std::optional<QStringList> QtDialogs::AskOpenFiles(QWidget* parent,
                                                   const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    PrepareFileDialog(dialog, request, false);
    // Has to follow PrepareFileDialog, which sets a mode for one file; this replaces it, so
    // several existing files can be chosen whatever fileMustExist says.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> QtDialogs::AskFolder(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.setDirectory(request.folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void QtDialogs::ShowExclamation(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Any way out other than Yes counts as no.
    return box.exec() == QMessageBox::Yes;
}

} // namespace rq
