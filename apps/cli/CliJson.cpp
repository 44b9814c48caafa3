// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"

#include "localisation/TextDecoding.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QJsonDocument>

#include <ostream>
#include <string>

namespace rq::cli {

QString JsonText(std::string_view bytes)
{
    const std::string text = DecodeForDisplay(bytes);
    // The length is passed along, so a zero byte inside the text does not end it early.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The type is used as an index into kCameraTypeNames without a check, so a caller must pass only
// numbers that table has an entry for.
QJsonObject JsonType(int type)
{
    return QJsonObject{
        {"type", type},
        {"name", QString::fromLatin1(kCameraTypeNames[static_cast<std::size_t>(type)])}};
}

// Totals are summed in the same pass that builds the per-type entries, so the two cannot disagree.
// The object's other members stay; a "types" or "totals" it already holds is replaced.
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
    // Set before the attempt, not after its success: when the write fails, RunCli must not try a
    // second, "failed" document on the same target.
    context.jsonWritten = true;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (*context.json == "-") {
        // The flush brings a write error out here, while it can still be reported as a failure of
        // the JSON; without it the bytes could wait in the buffer and the test below would pass.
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

bool WriteJsonResultsStreamed(CliContext& context, const QJsonObject& object,
                              const QString& arrayKey, std::size_t count,
                              const std::function<QJsonObject(std::size_t)>& element)
{
    if (!context.json)
        return true;
    context.jsonWritten = true;
    // The document with the array empty, split where its elements go: a member of the outer
    // object stands on a line of its own, four blanks in, and no string holds a line end, so
    // the key's line is found only there.
    QJsonObject outer = object;
    outer[arrayKey] = QJsonArray();
    const QByteArray shell = QJsonDocument(outer).toJson(QJsonDocument::Indented);
    // For the key "files" this is the line `    "files": [`. Qt puts a line end after the bracket
    // even when the array is empty, which the marker relies on. The key goes in unescaped, so it
    // must be one that JSON writes as it stands.
    const QByteArray marker = "\n    \"" + arrayKey.toUtf8() + "\": [\n";
    const qsizetype at = shell.indexOf(marker);
    if (at < 0)
        return WriteJsonResults(context, object);
    // Up to here the shell ends with "[" and its line end; the rest begins with the line of the
    // closing bracket.
    const qsizetype split = at + marker.size();

    const bool toStdout = *context.json == "-";
    TextWriter file;
    const auto failFile = [&context](const Status& status) {
        const std::string& reason = status.Error().detail;
        Fail(context, "cannot write the JSON results file " + *context.json +
                          (reason.empty() ? std::string() : ": " + reason));
        return false;
    };
    if (!toStdout) {
        if (const Status created = file.Create(*context.json); !created)
            return failFile(created);
    }
    // Reports nothing itself: the outcome is asked once at the end, from the stream's state after
    // the flush or from Close.
    const auto write = [&](const char* data, qsizetype size) {
        if (toStdout)
            context.streams.out.write(data, size);
        else
            file.Write(std::string_view(data, static_cast<std::size_t>(size)));
    };
    write(shell.constData(), split);
    // An element as the whole document would hold it: two levels in, eight blanks before
    // each of its lines.
    std::string piece;
    // Calls element once for each index, in rising order, and holds one result at a time.
    for (std::size_t i = 0; i < count; ++i) {
        const QByteArray bytes = QJsonDocument(element(i)).toJson(QJsonDocument::Indented);
        piece.clear();
        // The comma after an element is written with the next one, so the last element gets none.
        if (i > 0)
            piece += ",\n";
        qsizetype lineStart = 0;
        // Indents line by line. The element {"a": 1} is 15 bytes in three lines, starting at 0, 2
        // and 13; after the last, lineStart is 15 and the loop ends, so the closing line end adds
        // no blank line.
        while (lineStart < bytes.size()) {
            qsizetype lineEnd = bytes.indexOf('\n', lineStart);
            if (lineEnd < 0)
                lineEnd = bytes.size();
            if (lineStart > 0)
                piece += '\n';
            piece.append(8, ' ');
            piece.append(bytes.constData() + lineStart,
                         static_cast<std::size_t>(lineEnd - lineStart));
            lineStart = lineEnd + 1;
        }
        write(piece.data(), static_cast<qsizetype>(piece.size()));
    }
    // The last element was written without a line end. With no elements the marker's own line end
    // is enough, and another would leave an empty line.
    if (count > 0)
        write("\n", 1);
    write(shell.constData() + split, shell.size() - split);
    if (toStdout) {
        context.streams.out.flush();
        if (context.streams.out)
            return true;
        Fail(context, "cannot write the JSON results to standard output");
        return false;
    }
    // The file counts as written only when Close succeeds, so its status decides the result.
    const Status closed = file.Close();
    return closed ? true : failFile(closed);
}

} // namespace rq::cli
