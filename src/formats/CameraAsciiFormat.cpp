// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/CameraAsciiFormat.h"

#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

#if defined(__SSE2__)

namespace {

struct LineMasks
{
    std::uint64_t comma = 0;
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;
};

// One bit per byte of the first 64 bytes from data, which must all be readable.
LineMasks MasksOf(const char* data, std::size_t size)
{
    LineMasks masks;
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i blank = _mm_set1_epi8(' ');
    for (int block = 0; block < 4; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * block));
        const int shift = 16 * block;
        masks.comma |= static_cast<std::uint64_t>(
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))))
                       << shift;
        masks.quote |= static_cast<std::uint64_t>(
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))))
                       << shift;
        masks.blank |= static_cast<std::uint64_t>(
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank))))
                       << shift;
    }
    const std::uint64_t inside = size >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
    masks.comma &= inside;
    masks.quote &= inside;
    // Bytes past the end count as blanks, so trimming never reaches them.
    masks.blank |= ~inside;
    return masks;
}

// Bits at positions from `position` on.
inline std::uint64_t From(std::size_t position)
{
    // Branch-free: the shift stays below 64 and the mask clears everything at 64.
    const std::uint64_t below64 = std::uint64_t{0} - static_cast<std::uint64_t>(position < 64);
    return (~std::uint64_t{0} << (position & 63)) & below64;
}

} // namespace

void SplitPaddedCameraLine(std::string_view line, CameraLineFields& out)
{
    const std::size_t size = line.size();
    if (size > 64) {
        SplitCameraLine(line, out);
        return;
    }
    const char* data = line.data();
    const LineMasks masks = MasksOf(data, size);
    const std::uint64_t stops = masks.comma | masks.quote;
    std::size_t count = 0;
    bool wellFormed = true;
    std::size_t p = 0;
    bool ended = false;
    while (count < CameraLineFields::kMaxFields && !ended) {
        const std::uint64_t content = ~masks.blank & From(p);
        p = content != 0 ? static_cast<std::size_t>(std::countr_zero(content)) : size;
        if (p < size && data[p] == '"') {
            const std::uint64_t closing = masks.quote & From(p + 1);
            if (closing == 0) {
                wellFormed = false;
                break;
            }
            const auto close = static_cast<std::size_t>(std::countr_zero(closing));
            out.fields[count++] = std::string_view(data + p, close + 1 - p);
            // Whatever stands between the closing quote and the next comma is dropped.
            const std::uint64_t comma = masks.comma & From(close + 1);
            if (comma == 0)
                ended = true;
            else
                p = static_cast<std::size_t>(std::countr_zero(comma)) + 1;
            continue;
        }
        const std::uint64_t next = stops & From(p);
        const std::size_t stop =
            next != 0 ? static_cast<std::size_t>(std::countr_zero(next)) : size;
        if (stop < size && data[stop] == '"') {
            wellFormed = false;
            break;
        }
        // The field ends after its last byte that is not a blank.
        const std::uint64_t kept = ~masks.blank & From(p) & ~From(stop);
        const std::size_t end =
            kept != 0 ? 64 - static_cast<std::size_t>(std::countl_zero(kept)) : p;
        out.fields[count++] = std::string_view(data + p, end - p);
        if (stop == size)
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

#else

void SplitPaddedCameraLine(std::string_view line, CameraLineFields& out)
{
    SplitCameraLine(line, out);
}

#endif

std::string CameraAsciiHeader(SourceStructure sourceStructure)
{
    std::string header = "; Generic Ascii file created by Radarquill.";
    header += StructureNote(sourceStructure);
    return header;
}

void WriteCameraAsciiHeader(TextWriter& writer, SourceStructure sourceStructure)
{
    writer.WriteLine(CameraAsciiHeader(sourceStructure));
    writer.WriteLine("");
}

void AppendCameraAsciiRecord(std::string& line, const CameraAsciiRecord& record,
                             SourceStructure sourceStructure)
{
    line.append(record.x);
    line.append(", ");
    line.append(record.y);
    line.append(", \"");
    line.append(record.name);
    line.append("\"");
    if (HasDirections(sourceStructure)) {
        const bool dirTypeFirst = sourceStructure == SourceStructure::DirTypeFirst;
        line.append(", ");
        line.append(dirTypeFirst ? record.dirType : record.direction);
        line.append(", ");
        line.append(dirTypeFirst ? record.direction : record.dirType);
    }
}

void WriteCameraAsciiRecord(TextWriter& writer, const CameraAsciiRecord& record,
                            SourceStructure sourceStructure)
{
    std::string line;
    line.reserve(64);
    AppendCameraAsciiRecord(line, record, sourceStructure);
    writer.WriteLine(line);
}

} // namespace rq
