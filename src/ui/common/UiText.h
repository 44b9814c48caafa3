// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace rq {

// Captions and names are bytes; the windows show them as UTF-8 when they are valid UTF-8 and
// as Windows-1252 otherwise.
QString ToDisplay(std::string_view bytes);

// Text the user typed, as the bytes the program stores in names and paths (UTF-8).
std::string FromDisplay(const QString& text);

// A file-system path for Qt (paths are local 8-bit bytes on this platform).
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

} // namespace rq
