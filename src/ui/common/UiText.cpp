// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/UiText.h"

#include "localisation/TextDecoding.h"

#include <QFile>

namespace rq {

// Converts between the program's byte strings and Qt's strings, with one pair of functions for
// shown text and another for file paths. Lengths are passed explicitly, because a string_view need
// not end in a zero.
QString ToDisplay(std::string_view bytes)
{
    const std::string utf8 = DecodeForDisplay(bytes);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string FromDisplay(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Uses Qt's file-name decoding, not ToDisplay's.
QString PathToQString(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

std::string PathFromQString(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace rq
