// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTrash.h"

#include <QFile>
#include <QFileInfo>

namespace rq {

bool QtTrash::MoveToTrash(const std::string& path)
{
    // Names are bytes; the file-name codec gives them back unchanged.
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    const QFileInfo info(name);
    if (info.isSymLink() || !info.isFile())
        return false;
    return QFile::moveToTrash(name);
}

} // namespace rq
