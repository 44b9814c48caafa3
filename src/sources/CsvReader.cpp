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

// Turns CSV text into camera records, one line at a time. ReadCsvFile and ReadCsvBytes pass lines
// to CsvRows, which keeps the line count, separator and column positions from one block to the
// next. The first row that is not blank settles the separator and whether the list is a Garmin one
// or starts with headings, and later rows are read by that decision. A row that cannot be used
// goes to passedOver and reading goes on, while missing coordinate headings or a stop end the
// read. The enumerators index m_columns, and kColumns is its size.
enum Column : std::size_t { kLat, kLon, kName, kType, kSpeed, kDirType, kDirection, kColumns };

char SeparatorOf(std::string_view row)
{
    // Separators inside quotes do not count: `lat;lon;"a,b,c"` has two semicolons and no commas,
    // so ";" wins. A doubled quote flips the flag twice and so leaves it as it was. A tie, or a
    // row with neither, gives ",".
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

// The column a heading stands for, blanks around it ignored; nullopt for an unknown heading, which
// the caller then leaves out of its column table.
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
    // Plain ASCII reads the same in both encodings, so such a name is returned at once. The first
    // high byte decides by the whole field: C3 A9 is valid UTF-8 and is converted, a lone E9 is
    // not and stays. The cast matters because char may be signed, and then no byte would compare
    // as 0x80 or more.
    for (char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return IsValidUtf8(field) ? Utf8ToWindows1252(field) : std::string(field);
    }
    return std::string(field);
}

// Lists separated by ";" mostly come from places that write a decimal comma.
std::optional<double> ParseCoordinate(std::string text, char sep)
{
    // With ";" between the fields, "51,5" becomes "51.5". With "," as separator the text is left
    // alone.
    if (sep == ';')
        std::replace(text.begin(), text.end(), ',', '.');
    return ParseSourceNumber(text);
}

} // namespace

bool SplitCsvRow(std::string_view row, char sep, std::vector<std::string>& fields)
{
    // The caller's vector is emptied first, so one vector can serve row after row.
    fields.clear();
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote inside quotes is one literal quote, and the second is skipped so
                // that it does not close the field: `"say ""hi"""` gives `say "hi"`.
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
            // A quote opens a quoted field only when nothing but blanks came before it, and those
            // blanks are dropped. In `5" pole` the quote comes after text and stays a plain
            // character.
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            // Blanks inside quotes belong to the field, others are trimmed: `" a ", b ` gives " a
            // " and "b". After a closing quote wasQuoted makes the loop drop everything up to the
            // separator, so `"a" x,c` gives "a" and "c".
            fields.push_back(wasQuoted ? field : std::string(TrimBlanks(field)));
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            field += c;
        }
    }
    // No separator follows the last field, so it is added here; "a," therefore gives two fields,
    // the second empty. The fields are filled even when the result is false.
    fields.push_back(wasQuoted ? field : std::string(TrimBlanks(field)));
    return !quoted;
}

namespace {

// The rows of a CSV text one at a time, from a file or from bytes in memory alike.
class CsvRows
{
public:
    explicit CsvRows(const SourceReadRequest& request)
        : m_request(request), m_sharedFile(std::make_shared<const std::string>(request.displayName))
    {
    }

    // Whole lines, each ended by LF (a CR before it is no part of the line), the last one
    // of the text perhaps without; false when the read ends here (stopped, or refused).
    bool Lines(std::string_view block)
    {
        while (!block.empty()) {
            // Without an LF, substr takes the rest of the block and the whole block is removed,
            // which ends the loop after this last row.
            const std::size_t lf = block.find('\n');
            std::string_view row = block.substr(0, lf);
            block.remove_prefix(lf == std::string_view::npos ? block.size() : lf + 1);
            if (!row.empty() && row.back() == '\r')
                row.remove_suffix(1);
            if (!Row(row))
                return false;
        }
        return true;
    }

    std::uint64_t LinesRead() const { return m_lineNumber; }
    // Moves the result out, so it is to be called once, when reading is over.
    SourceReadResult Take() { return std::move(m_result); }

private:
    bool Row(std::string_view row)
    {
        ++m_lineNumber;
        // The added 1 stands for the LF that Lines cut off.
        m_bytes += row.size() + 1;
        // Once in 1024 lines is enough for a quick stop and keeps the checks cheap.
        if ((m_lineNumber & 0x3FF) == 0) {
            if (m_request.stop.stop_requested()) {
                m_result.status = SourceReadResult::Status::Stopped;
                return false;
            }
            if (m_request.progress)
                m_request.progress(m_bytes);
        }
        // Blank lines are skipped after they were counted, so reported line numbers still match
        // the text.
        if (TrimBlanks(row).empty())
            return true;
        if (!m_decided) {
            m_decided = true;
            m_sep = SeparatorOf(row);
            SplitCsvRow(row, m_sep, m_fields);
            // A first row whose first two fields are numbers is a Garmin line, not a header.
            if (m_fields.size() >= 2 && ParseSourceNumber(m_fields[0]) &&
                ParseSourceNumber(m_fields[1])) {
                // This row is already a camera, so it does not return here as a header does but
                // goes on to be read below. Type, speed and direction have no column in this
                // layout and are left to the classification.
                m_garmin = true;
                m_columns[kLon] = 0;
                m_columns[kLat] = 1;
                m_columns[kName] = 2;
            } else {
                for (std::size_t k = 0; k < m_fields.size(); ++k) {
                    const auto column = ColumnOf(m_fields[k]);
                    // The first of two headings for the same column wins: with "speed,maxspeed"
                    // the speed comes from field 0.
                    if (column && !m_columns[*column])
                        m_columns[*column] = k;
                }
                if (!m_columns[kLat] || !m_columns[kLon]) {
                    m_result =
                        SourceReadResult::NotRead("line 1: no latitude and longitude columns");
                    return false;
                }
                return true;
            }
        }
        if (!SplitCsvRow(row, m_sep, m_fields)) {
            m_result.passedOver.Add(m_file, m_lineNumber, "unclosed quote", row);
            return true;
        }
        // Null when the list has no such column or this row is too short to reach it, so a short
        // row only lacks its last values. The pointers lead into m_fields and hold until the next
        // split.
        auto at = [&](Column c) -> const std::string* {
            return m_columns[c] && *m_columns[c] < m_fields.size() ? &m_fields[*m_columns[c]]
                                                                   : nullptr;
        };
        const std::string* lonText = at(kLon);
        const std::string* latText = at(kLat);
        double lon = 0;
        double lat = 0;
        bool readable = false;
        if (lonText && latText) {
            const auto x = ParseCoordinate(*lonText, m_sep);
            const auto y = ParseCoordinate(*latText, m_sep);
            readable = x && y;
            lon = x.value_or(0.0);
            lat = y.value_or(0.0);
        }
        if (!readable || !AreSourceCoordinatesValid(lon, lat)) {
            m_result.passedOver.Add(m_file, m_lineNumber, "coordinates", row);
            return true;
        }
        CameraRecord camera;
        camera.longitude = lon;
        camera.latitude = lat;
        camera.file = m_sharedFile;
        camera.line = m_lineNumber;
        if (const std::string* name = at(kName))
            camera.name = NameBytes(*name);
        if (const std::string* type = at(kType))
            camera.type = TypeOfTypeText(*type);
        // Tells a stated speed from a missing one: "0" sets it with speed 0, while "1000" or words
        // leave it false. Complete gets the flag along with the camera.
        bool speedGiven = false;
        if (const std::string* speed = at(kSpeed); speed && !m_garmin) {
            if (const auto value = ParseSourceWholeNumber(*speed, 0, 999)) {
                camera.speed = *value;
                speedGiven = true;
            }
        }
        if (const std::string* dirType = at(kDirType))
            camera.dirType = ParseSourceWholeNumber(*dirType, 0, 2).value_or(0);
        if (const std::string* direction = at(kDirection)) {
            if (const auto value = ParseSourceNumber(*direction)) {
                // A direction without a dirtype value in the row means a camera for one direction.
                // With a dirtype, that one holds, and the direction is ignored if it says all
                // directions.
                if (!at(kDirType))
                    camera.dirType = CameraRecord::kOneDirection;
                if (camera.dirType != CameraRecord::kAllDirections)
                    camera.direction = NormalisedDirection(*value);
            }
        }
        // Runs last, so that it sees what the row itself stated.
        if (m_request.classification)
            m_request.classification->Complete(camera, speedGiven);
        m_result.cameras.push_back(std::move(camera));
        return true;
    }

    // Held by reference, so the request must outlive this object. It must also stay declared
    // before m_file, which is initialised from it.
    const SourceReadRequest& m_request;
    const std::string& m_file = m_request.displayName;
    std::shared_ptr<const std::string> m_sharedFile;
    SourceReadResult m_result;
    std::array<std::optional<std::size_t>, kColumns> m_columns{};
    bool m_garmin = false;
    bool m_decided = false;
    char m_sep = ',';
    std::vector<std::string> m_fields;
    std::uint64_t m_lineNumber = 0;
    std::uint64_t m_bytes = 0;
};

} // namespace

SourceReadResult ReadCsvFile(const SourceReadRequest& request)
{
    TextReader reader;
    if (!reader.Open(request.path))
        return SourceReadResult::NotRead(std::string("cannot be read: ") + std::strerror(errno));
    CsvRows rows(request);
    std::string_view block;
    while (reader.ReadBlock(block)) {
        // False means that the result already holds its status, stopped or refused, so it is
        // returned as it is.
        if (!rows.Lines(block))
            return rows.Take();
    }
    // ReadBlock returns false at the end of the text and on an error alike, so the two are told
    // apart here. The failing line is the one after the last counted, hence the 1, and cameras
    // read before it are dropped.
    if (reader.Failed())
        return SourceReadResult::NotRead("line " + std::to_string(rows.LinesRead() + 1) +
                                         ": cannot be read (or longer than any text line)");
    return rows.Take();
}

SourceReadResult ReadCsvBytes(std::string_view bytes, const SourceReadRequest& request)
{
    // A byte order mark left in place would become part of the first heading, and "lat" would not
    // be recognised.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    CsvRows rows(request);
    // The return value is not needed: after an early end, Take gives the result with its status
    // too.
    rows.Lines(bytes);
    return rows.Take();
}

} // namespace rq
