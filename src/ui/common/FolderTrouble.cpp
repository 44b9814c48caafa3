// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/FolderTrouble.h"

#include "localisation/captions/CommonCaptions.h"
#include "ui/common/UiText.h"

#include <QFileInfo>

namespace rq {

// Builds the messages shown when a file cannot be written or read. A write failure asks
// FolderTrouble to look at the folder on disk, while a read failure uses the detail carried in its
// Failure.
QString Said(const cNamesClass& names, const CaptionKey& entry)
{
    return ToDisplay(names.Caption(entry));
}

QString FolderTrouble(const cNamesClass& names, const std::string& filePath)
{
    // absolutePath drops the file name, so "/data/out.csv" is judged by "/data" and the file
    // itself need not exist.
    const QFileInfo folder(QFileInfo(PathToQString(filePath)).absolutePath());
    if (!folder.isDir())
        return Said(names, common_caption::kExportFolderMissing);
    if (!folder.isWritable())
        return Said(names, common_caption::kExportFolderReadOnly);
    return {};
}

QString FileFailureMessage(const cNamesClass& names, const CaptionKey& what,
                           const std::string& filePath)
{
    QString message = Said(names, what) + QStringLiteral("\n\n") + PathToQString(filePath);
    const QString why = FolderTrouble(names, filePath);
    // With no known folder trouble the message ends at the path.
    if (!why.isEmpty())
        message += QStringLiteral("\n") + why;
    return message;
}

QString FileReadFailureMessage(const cNamesClass& names, const CaptionKey& what,
                               const Failure& failure)
{
    return Said(names, what) + QStringLiteral("\n\n") + PathToQString(failure.subject) +
           QStringLiteral("\n") + ToDisplay(failure.detail);
}

} // namespace rq
