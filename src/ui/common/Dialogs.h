#pragma once

#include <QString>

#include <optional>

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
};

// The file dialogs and message boxes the windows show, behind one seam so a test can answer
// them in advance.
class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // Save dialog: asks before overwriting an existing file; the folder must exist.
    // The chosen full path, or nullopt when cancelled.
    virtual std::optional<QString> AskSaveFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // Open dialog: the file must exist.
    virtual std::optional<QString> AskOpenFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // A message box with an exclamation icon and one OK button.
    virtual void ShowExclamation(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real dialogs.
class QtDialogs : public IDialogs
{
public:
    std::optional<QString> AskSaveFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> AskOpenFile(QWidget* parent, const FileDialogRequest& request) override;
    void ShowExclamation(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace rq
