// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportSkipReport.h"

#include "core/NumberText.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace rq {

namespace {

// A single coordinate against the pair rule, the other one standing in as valid.
bool LongitudeValid(std::string_view x)
{
    return AreCoordinatesValid(x, "1.0");
}

// Which quoting rule a line that is not well formed breaks, walking its fields as the split.
std::string_view QuotingFault(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size()) {
        // Blanks ahead of a field are passed over first, so a quote that follows them still opens
        // a quoted field.
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        if (i < line.size() && line[i] == '"') {
            i = line.find('"', i + 1);
            if (i == std::string_view::npos)
                return "unclosed quote";
        }
        // The search starts at the closing quote, so a comma between the quotes does not end the
        // field: in "a,b",2 i is 4, comma is 5 and the next field starts at 6. With no comma left
        // the line's size stands in, which puts i past the end and stops the loop.
        const std::size_t comma = std::min(line.find(',', i), line.size());
        // After a closing quote the rest of the field is dropped, quotes and all.
        if (start < line.size() && line[start] != '"' &&
            line.substr(start, comma - start).find('"') != std::string_view::npos)
            return "quote inside a field";
        i = comma + 1;
    }
    // Also the answer when the walk finds no fault of its own: an empty reason would tell the
    // callers that the line is not skipped.
    return "quote inside a field";
}

} // namespace

// The tests run in a fixed order and the first that applies gives the reason. The result may view
// scratch, so it must be used before the next call with the same scratch.
std::string_view ExportSkipReason(std::string_view rawLine, const cSettingsClass& settings,
                                  std::string& scratch)
{
    const std::string_view line = TrimBlanks(rawLine);
    if (line.empty() || kCommentCharacters.find(line.front()) != std::string_view::npos)
        return {};
    CameraLineFields f;
    SplitCameraLine(line, f);
    // Tested before the quoting, so a malformed line with a single field is passed over without a
    // reason.
    if (f.count < 2)
        return {};
    if (!f.wellFormed)
        return QuotingFault(line);
    if (!IsRecordFieldCount(f.count)) {
        scratch = f.count >= CameraLineFields::kMaxFields
                      ? std::to_string(CameraLineFields::kMaxFields) + " fields or more"
                      : std::to_string(f.count) + " fields";
        return scratch;
    }
    const std::string_view x = f.fields[0];
    const std::string_view y = f.fields[1];
    if (!AreCoordinatesValid(x, y)) {
        if (AreZeroCoordinates(x, y))
            return kZeroCoordinatesReason;
        if (!LongitudeValid(x))
            return "longitude not valid";
        // Only a latitude written with a point, such as 0.0, is named as zero; a plain 0 gets the
        // general reason below.
        if (y.find('.') != std::string_view::npos && ReadLeadingNumber(y) == 0)
            return "latitude 0";
        return "latitude not valid";
    }
    const SourceStructure structure = settings.SourceStructure();
    if (f.count == kRecordFieldsWithDirections && HasDirections(structure)) {
        for (const std::string_view direction : {f.fields[3], f.fields[4]}) {
            if (direction.find(',') != std::string_view::npos)
                return "comma in a direction";
            if (direction.find('\r') != std::string_view::npos)
                return "carriage return in a direction";
        }
    }
    return {};
}

void ReportSkippedExportLines(std::string_view path, std::string_view bytes,
                              const cSettingsClass& settings, PassReport& report)
{
    bytes = WithoutByteOrderMark(bytes);
    std::string scratch;
    std::uint64_t number = 0;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        // A last line without a line feed is still taken, while a line feed at the very end adds
        // no empty line after it.
        bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Comments and empty lines count too, so the number is the line's place in the file.
        ++number;
        const std::string_view reason = ExportSkipReason(line, settings, scratch);
        if (!reason.empty())
            report.Add(path, number, reason, line);
    }
}

bool ReportSkippedExportLines(const std::string& path, const cSettingsClass& settings,
                              PassReport& report)
{
    TextReader reader;
    if (!reader.Open(path))
        return false;
    std::string scratch;
    std::uint64_t number = 0;
    std::string_view line;
    while (reader.ReadLine(line)) {
        ++number;
        const std::string_view reason = ExportSkipReason(line, settings, scratch);
        if (!reason.empty())
            report.Add(path, number, reason, line);
    }
    // Lines added before a read error stay in the report, even though the result is then false.
    return !reader.Failed();
}

} // namespace rq
