// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/FolderTrouble.h"

#include "ui/common/UiText.h"

#include <QFileInfo>

namespace rq {

QString Said(const cNamesClass& names, const WindowText& entry)
{
    return ToDisplay(names.Text(entry.key, entry.builtIn));
}

QString FolderTrouble(const cNamesClass& names, const std::string& filePath)
{
    const QFileInfo folder(QFileInfo(PathToQString(filePath)).absolutePath());
    if (!folder.isDir())
        return Said(names, text::kExportFolderMissing);
    if (!folder.isWritable())
        return Said(names, text::kExportFolderReadOnly);
    return {};
}

QString FileFailureMessage(const cNamesClass& names, const WindowText& what,
                           const std::string& filePath)
{
    QString message = Said(names, what) + QStringLiteral("\n\n") + PathToQString(filePath);
    const QString why = FolderTrouble(names, filePath);
    if (!why.isEmpty())
        message += QStringLiteral("\n") + why;
    return message;
}

QString FileReadFailureMessage(const cNamesClass& names, const WindowText& what,
                               const FileReadFailure& failure)
{
    return Said(names, what) + QStringLiteral("\n\n") + PathToQString(failure.path) +
           QStringLiteral("\n") + ToDisplay(failure.reason);
}

} // namespace rq
