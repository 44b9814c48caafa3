// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include "core/AppState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace rq::cli {

// The results of a command as JSON for --json. Keys are English and stable whatever the
// language of the captions; the README lists them.

// Text of names and paths: bytes that are valid UTF-8 as they are, others read as
// Windows-1252, as the windows show them.
QString JsonText(std::string_view bytes);

// {"type": 1, "name": "Fixed"}: the start of every per-type entry.
QJsonObject JsonType(int type);

// The per-type export counters and their totals: "types" and "totals"; with leftOut, each
// also with "leftOut" (the cameras left out as duplicates).
void AddExportCounters(QJsonObject& object, const ExportCounters& counters, bool leftOut = false);

// Writes the object to the file of --json, or to standard output for "-"; nothing when
// --json was not given. False after writing the failure line.
bool WriteJsonResults(CliContext& context, const QJsonObject& object);

// As WriteJsonResults for the object with object[arrayKey] set to the array of element(0),
// ..., element(count - 1), byte for byte, but built and written one element at a time, so that
// a long list costs no more memory than its largest element. A file is written through the
// safe writer: complete or not at all.
bool WriteJsonResultsStreamed(CliContext& context, const QJsonObject& object,
                              const QString& arrayKey, std::size_t count,
                              const std::function<QJsonObject(std::size_t)>& element);

} // namespace rq::cli
