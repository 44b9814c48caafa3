// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/CsvReader.h"

#include "formats/Windows1252.h"
#include "localisation/TextDecoding.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "sources/SourceClassification.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace rq {

namespace {

enum Column : std::size_t { kLat, kLon, kName, kType, kSpeed, kDirType, kDirection, kColumns };

char SeparatorOf(std::string_view row)
{
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : row) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

std::optional<Column> ColumnOf(std::string_view heading)
{
    const std::string_view h = TrimBlanks(heading);
    struct Name
    {
        const char* text;
        Column column;
    };
    static constexpr std::array<Name, 13> kNames = {{{"lat", kLat},
                                                     {"latitude", kLat},
                                                     {"lon", kLon},
                                                     {"long", kLon},
                                                     {"lng", kLon},
                                                     {"longitude", kLon},
                                                     {"name", kName},
                                                     {"type", kType},
                                                     {"speed", kSpeed},
                                                     {"maxspeed", kSpeed},
                                                     {"dirtype", kDirType},
                                                     {"direction", kDirection},
                                                     {"x", kLon}}};
    for (const Name& n : kNames) {
        if (EqualsIgnoringCase(h, n.text))
            return n.column;
    }
    if (EqualsIgnoringCase(h, "y"))
        return kLat;
    return std::nullopt;
}

std::string NameBytes(std::string_view field)
{
    for (char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return IsValidUtf8(field) ? Utf8ToWindows1252(field) : std::string(field);
    }
    return std::string(field);
}

// Lists separated by ";" mostly come from places that write a decimal comma.
std::optional<double> ParseCoordinate(std::string text, char sep)
{
    if (sep == ';')
        std::replace(text.begin(), text.end(), ',', '.');
    return ParseSourceNumber(text);
}

} // namespace

bool SplitCsvRow(std::string_view row, char sep, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < row.size() && row[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && TrimBlanks(field).empty() && !wasQuoted) {
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            fields.push_back(wasQuoted ? field : std::string(TrimBlanks(field)));
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            field += c;
        }
    }
    fields.push_back(wasQuoted ? field : std::string(TrimBlanks(field)));
    return !quoted;
}

SourceReadResult ReadCsvFile(const SourceReadRequest& request)
{
    TextReader reader;
    if (!reader.Open(request.path))
        return SourceReadResult::Failure(std::string("cannot be read: ") + std::strerror(errno));
    SourceReadResult result;
    const std::string& file = request.displayName;
    const auto sharedFile = std::make_shared<const std::string>(file);
    std::array<std::optional<std::size_t>, kColumns> columns{};
    bool garmin = false;
    bool decided = false;
    char sep = ',';
    std::vector<std::string> fields;
    std::string_view row;
    std::uint64_t lineNumber = 0;
    std::uint64_t bytes = 0;
    while (reader.ReadLine(row)) {
        ++lineNumber;
        bytes += row.size() + 1;
        if ((lineNumber & 0x3FF) == 0) {
            if (request.stop.stop_requested()) {
                result.status = SourceReadResult::Status::Stopped;
                return result;
            }
            if (request.progress)
                request.progress(bytes);
        }
        if (TrimBlanks(row).empty())
            continue;
        if (!decided) {
            decided = true;
            sep = SeparatorOf(row);
            SplitCsvRow(row, sep, fields);
            // A first row whose first two fields are numbers is a Garmin line, not a header.
            if (fields.size() >= 2 && ParseSourceNumber(fields[0]) &&
                ParseSourceNumber(fields[1])) {
                garmin = true;
                columns[kLon] = 0;
                columns[kLat] = 1;
                columns[kName] = 2;
            } else {
                for (std::size_t k = 0; k < fields.size(); ++k) {
                    const auto column = ColumnOf(fields[k]);
                    if (column && !columns[*column])
                        columns[*column] = k;
                }
                if (!columns[kLat] || !columns[kLon])
                    return SourceReadResult::Failure("line 1: no latitude and longitude columns");
                continue;
            }
        }
        if (!SplitCsvRow(row, sep, fields)) {
            result.passedOver.Add(file, lineNumber, "unclosed quote", row);
            continue;
        }
        auto at = [&](Column c) -> const std::string* {
            return columns[c] && *columns[c] < fields.size() ? &fields[*columns[c]] : nullptr;
        };
        const std::string* lonText = at(kLon);
        const std::string* latText = at(kLat);
        double lon = 0;
        double lat = 0;
        bool readable = false;
        if (lonText && latText) {
            const auto x = ParseCoordinate(*lonText, sep);
            const auto y = ParseCoordinate(*latText, sep);
            readable = x && y;
            lon = x.value_or(0.0);
            lat = y.value_or(0.0);
        }
        if (!readable || !AreSourceCoordinatesValid(lon, lat)) {
            result.passedOver.Add(file, lineNumber, "coordinates", row);
            continue;
        }
        CameraRecord camera;
        camera.longitude = lon;
        camera.latitude = lat;
        camera.file = sharedFile;
        camera.line = lineNumber;
        if (const std::string* name = at(kName))
            camera.name = NameBytes(*name);
        if (const std::string* type = at(kType))
            camera.type = TypeOfTypeText(*type);
        bool speedGiven = false;
        if (const std::string* speed = at(kSpeed); speed && !garmin) {
            if (const auto value = ParseSourceWholeNumber(*speed, 0, 999)) {
                camera.speed = *value;
                speedGiven = true;
            }
        }
        if (const std::string* dirType = at(kDirType))
            camera.dirType = ParseSourceWholeNumber(*dirType, 0, 2).value_or(0);
        if (const std::string* direction = at(kDirection)) {
            if (const auto value = ParseSourceNumber(*direction)) {
                if (!at(kDirType))
                    camera.dirType = CameraRecord::kOneDirection;
                if (camera.dirType != CameraRecord::kAllDirections)
                    camera.direction = NormalisedDirection(*value);
            }
        }
        if (request.classification)
            request.classification->Complete(camera, speedGiven);
        result.cameras.push_back(std::move(camera));
    }
    if (reader.Failed())
        return SourceReadResult::Failure("line " + std::to_string(lineNumber + 1) +
                                         ": cannot be read (or longer than any text line)");
    return result;
}

} // namespace rq
