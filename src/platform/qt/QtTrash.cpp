// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTrash.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace rq {

bool QtTrash::MoveToTrash(const std::string& path)
{
    // Names are bytes; the file-name codec gives them back unchanged.
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    const QFileInfo info(name);
    if (info.isSymLink() || !info.isFile())
        return false;
    // Where no trash can be had for the file's volume Qt says so on standard error; the caller
    // deletes the file then and counts what went to the trash, which says more.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const bool moved = QFile::moveToTrash(name);
    qInstallMessageHandler(previous);
    return moved;
}

} // namespace rq
