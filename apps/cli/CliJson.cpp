// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"

#include "localisation/TextDecoding.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QJsonDocument>

#include <ostream>

namespace rq::cli {

QString JsonText(std::string_view bytes)
{
    const std::string text = DecodeForDisplay(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonObject JsonType(int type)
{
    return QJsonObject{
        {"type", type},
        {"name", QString::fromLatin1(kCameraTypeNames[static_cast<std::size_t>(type)])}};
}

void AddExportCounters(QJsonObject& object, const ExportCounters& counters, bool leftOut)
{
    QJsonArray types;
    qint64 files = 0, exported = 0, skipped = 0, left = 0;
    for (const int t : CameraTypes()) {
        QJsonObject entry = JsonType(static_cast<int>(t));
        entry["files"] = counters.filesProcessed[t];
        entry["exported"] = counters.camerasExported[t];
        entry["skipped"] = counters.camerasSkipped[t];
        if (leftOut)
            entry["leftOut"] = counters.camerasLeftOut[t];
        types.append(entry);
        left += counters.camerasLeftOut[t];
        files += counters.filesProcessed[t];
        exported += counters.camerasExported[t];
        skipped += counters.camerasSkipped[t];
    }
    object["types"] = types;
    QJsonObject totals{{"files", files}, {"exported", exported}, {"skipped", skipped}};
    if (leftOut)
        totals["leftOut"] = left;
    object["totals"] = totals;
}

bool WriteJsonResults(CliContext& context, const QJsonObject& object)
{
    if (!context.json)
        return true;
    context.jsonWritten = true;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (*context.json == "-") {
        context.streams.out.write(bytes.constData(), bytes.size());
        context.streams.out.flush();
        if (context.streams.out)
            return true;
        Fail(context, "cannot write the JSON results to standard output");
        return false;
    }
    // Complete or not there at all, as every file this program writes; a device such as
    // /dev/stderr is written in place, a FIFO refused.
    const Status written = WriteWholeFile(
        *context.json, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (written)
        return true;
    const std::string& reason = written.Error().detail;
    Fail(context, "cannot write the JSON results file " + *context.json +
                      (reason.empty() ? std::string() : ": " + reason));
    return false;
}

} // namespace rq::cli
