#include "formats/CameraAsciiFormat.h"

#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace rq {

bool IsCameraCommentLine(std::string_view line)
{
    line = TrimBlanks(line);
    return line.empty() || kCommentCharacters.find(line.front()) != std::string_view::npos;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// High bit set in every byte of word that equals c; exact for the lowest such byte, which is
// all the searches below use.
inline std::uint64_t BytesEqual(std::uint64_t word, unsigned char c)
{
    const std::uint64_t x = word ^ (kOnes * c);
    return (x - kOnes) & ~x & kHighs;
}

// The first byte from p on (before end) equal to c, or end.
inline const char* FindByte(const char* p, const char* end, char c)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t hits = BytesEqual(word, static_cast<unsigned char>(c));
            if (hits != 0)
                return p + std::countr_zero(hits) / 8;
        }
    }
    for (; p < end; ++p) {
        if (*p == c)
            return p;
    }
    return end;
}

// The first comma or double quote from p on, or end. Eight bytes at a time: camera fields
// are short, so a library search per field costs more than the scan.
inline const char* FindCommaOrQuote(const char* p, const char* end)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t hits = BytesEqual(word, ',') | BytesEqual(word, '"');
            if (hits != 0)
                return p + std::countr_zero(hits) / 8;
        }
    }
    for (; p < end; ++p) {
        if (*p == ',' || *p == '"')
            return p;
    }
    return end;
}

inline std::string_view View(const char* begin, const char* end)
{
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

} // namespace

// Works on the line in place: the comma that the rule appends after the last character is
// not stored, `ended` records that it has been consumed.
void SplitCameraLine(std::string_view line, CameraLineFields& out)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    std::size_t count = 0;
    bool wellFormed = true;
    bool ended = false;
    while (count < CameraLineFields::kMaxFields && !ended) {
        while (p < end && *p == ' ')
            ++p;
        if (p < end && *p == '"') {
            const char* closing = FindByte(p + 1, end, '"');
            if (closing == end) {
                wellFormed = false;
                break;
            }
            out.fields[count++] = View(p, closing + 1);
            // Whatever stands between the closing quote and the next comma is dropped.
            const char* comma = FindByte(closing + 1, end, ',');
            if (comma == end)
                ended = true;
            else
                p = comma + 1;
            continue;
        }
        // A double quote before the next comma lies inside this field, which makes the line
        // not well formed.
        const char* stop = FindCommaOrQuote(p, end);
        if (stop != end && *stop == '"') {
            wellFormed = false;
            break;
        }
        const char* fieldEnd = stop;
        while (fieldEnd > p && fieldEnd[-1] == ' ')
            --fieldEnd;
        out.fields[count++] = View(p, fieldEnd);
        if (stop == end)
            ended = true;
        else
            p = stop + 1;
    }
    if (count == 0) {
        out.fields[0] = line.substr(0, 0);
        count = 1;
    }
    out.count = count;
    out.wellFormed = wellFormed;
}

std::string CameraAsciiHeader(int sourceStructure)
{
    std::string header = "; Generic Ascii file created by Radarquill.";
    header += StructureNote(sourceStructure);
    return header;
}

void WriteCameraAsciiHeader(TextWriter& writer, int sourceStructure)
{
    writer.WriteLine(CameraAsciiHeader(sourceStructure));
    writer.WriteLine("");
}

void AppendCameraAsciiRecord(std::string& line, const CameraAsciiRecord& record,
                             int sourceStructure)
{
    line.append(record.x);
    line.append(", ");
    line.append(record.y);
    line.append(", \"");
    line.append(record.name);
    line.append("\"");
    if (sourceStructure == 2 || sourceStructure == 3) {
        const bool dirTypeFirst = sourceStructure == 2;
        line.append(", ");
        line.append(dirTypeFirst ? record.dirType : record.direction);
        line.append(", ");
        line.append(dirTypeFirst ? record.direction : record.dirType);
    }
}

void WriteCameraAsciiRecord(TextWriter& writer, const CameraAsciiRecord& record,
                            int sourceStructure)
{
    std::string line;
    line.reserve(64);
    AppendCameraAsciiRecord(line, record, sourceStructure);
    writer.WriteLine(line);
}

} // namespace rq
