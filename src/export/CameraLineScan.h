// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AsciiText.h"
#include "platform/PaddedScan.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RQ_WIDE_LINE_SCAN 1
// The wide scan is built for the processors that have AVX2, which all have BMI1, BMI2 and
// LZCNT too: with those the bit walks of the scan (and of everything inlined into it) take
// one instruction per step where the baseline needs two or three.
#define RQ_WIDE_TARGET gnu::target("avx2,bmi,bmi2,lzcnt")
#endif

namespace rq {

// What the export pass needs of one camera line, found in one pass over the line's bytes.
// Nearly every line of a camera file is a blank line, a comment or the common record shape
// (X and Y plain decimal numbers, the name quoted, then nothing or two more unquoted fields,
// no CR inside); those are settled here, everything else is handed back for the general rules.
struct ScannedCameraLine
{
    enum class Shape {
        Nothing, // empty, blanks only or a comment: no field, never counted
        Common,  // the common shape: fields and count are SplitCameraLine's, well formed
        Other,   // anything else: split `line` with SplitCameraLine
    };
    enum class Coordinates { Valid, NotValid, Undecided };

    Shape shape = Shape::Nothing;
    // The line without its line end and without blanks at both ends (Common and Other).
    std::string_view line;
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    // Common: AreCoordinatesValid(fields[0], fields[1]), or Undecided when that is left to it.
    Coordinates coordinates = Coordinates::Undecided;
    // Common: fields 3 and 4 (the direction fields) hold neither a comma nor a CR, so they can
    // be written into a record as they stand. False leaves that test to the record building.
    bool directionsPlain = false;
};

// Scans the line that starts at p, inside a run of whole lines [p, end) from
// TextReader::ReadBlock (64 readable bytes follow it), and returns the start of the next line
// (end after the last one). Lines end in LF or CR LF, as TextReader reads them.
inline const char* ScanCameraLine(const char* p, const char* end, ScannedCameraLine& out);

// ScanCameraLine for a line whose line end is not within its first 64 bytes.
const char* ScanLongCameraLine(const char* p, const char* end, ScannedCameraLine& out);

// True when the processor has AVX2, BMI1, BMI2 and LZCNT, so that ScanCameraLineWide may be called.
// The export decides once per pass; where it is false (or the build is not for x86-64)
// ScanCameraLine is the whole story.
bool WideLineScanAvailable();

// Lets the export use the AVX2 scan where the processor has it (true, the default) or only
// the SSE2 one, so that tests can run the pass with either.
void AllowWideLineScan(bool allowed);

namespace scan_detail {

inline constexpr std::array<bool, 256> kCommentStart = [] {
    std::array<bool, 256> table{};
    for (const char c : kCommentCharacters)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

inline std::string_view View(const char* begin, const char* end)
{
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

} // namespace scan_detail

#if defined(__SSE2__)

namespace scan_detail {

// One bit per byte of the 64 bytes from a line's start. The bytes of numbers are marked in
// the first 32 bytes only: X and Y of the common shape lie there, and a coordinate that
// reaches further is left to the general rules.
struct LineMasks
{
    std::uint64_t lineEnd = 0;
    std::uint64_t cr = 0;
    std::uint64_t comma = 0;
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;
    std::uint32_t point = 0;
    std::uint32_t zero = 0;
    std::uint32_t nonZero = 0; // the digits 1 to 9
    std::uint32_t minus = 0;
};

inline unsigned Hits(__m128i bytes, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

inline unsigned NonZeroDigits(__m128i bytes)
{
    // Signed compares: bytes from 0x80 on are below '0'.
    const __m128i above0 = _mm_cmpgt_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i above9 = _mm_cmpgt_epi8(bytes, _mm_set1_epi8('9'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(above9, above0)));
}

inline LineMasks MasksOf(const char* p)
{
    LineMasks masks;
    for (int block = 0; block < 4; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
        const int shift = 16 * block;
        masks.lineEnd |= std::uint64_t{Hits(bytes, '\n')} << shift;
        masks.cr |= std::uint64_t{Hits(bytes, '\r')} << shift;
        masks.comma |= std::uint64_t{Hits(bytes, ',')} << shift;
        masks.quote |= std::uint64_t{Hits(bytes, '"')} << shift;
        masks.blank |= std::uint64_t{Hits(bytes, ' ')} << shift;
        if (block < 2) {
            masks.point |= Hits(bytes, '.') << shift;
            masks.zero |= Hits(bytes, '0') << shift;
            masks.nonZero |= NonZeroDigits(bytes) << shift;
            masks.minus |= Hits(bytes, '-') << shift;
        }
    }
    return masks;
}

// Bits below position n (n < 64).
inline std::uint64_t Below(unsigned n)
{
    return ~(~std::uint64_t{0} << (n & 63));
}

// Bits above position n (n < 64).
inline std::uint64_t Above(unsigned n)
{
    return ~std::uint64_t{1} << (n & 63);
}

inline unsigned Tz(std::uint64_t bits)
{
    return static_cast<unsigned>(std::countr_zero(bits));
}

// One past the highest bit; 0 for no bit.
inline unsigned EndOf(std::uint64_t bits)
{
    return 64u - static_cast<unsigned>(std::countl_zero(bits));
}

inline std::uint64_t WithoutLowest(std::uint64_t bits)
{
    return bits & (bits - 1);
}

inline std::uint64_t Lowest(std::uint64_t bits)
{
    return bits & (0 - bits);
}

// Every bit up to the highest of `bits` (none for no bit).
inline std::uint64_t UpTo(std::uint64_t bits)
{
    return bits == 0 ? 0 : ~std::uint64_t{0} >> std::countl_zero(bits);
}

inline bool OneBit(std::uint64_t bits)
{
    return (bits != 0) & (WithoutLowest(bits) == 0);
}

// The last `count` bytes before p + at, as a big-endian number (count 2 or 3, at >= count).
inline std::uint32_t DigitsBefore(const char* p, unsigned at, unsigned count)
{
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, p + at - count, 4);
    return __builtin_bswap32(bytes) >> (8 * (4 - count));
}

// Where the pieces of a line are, as offsets from its start.
struct LineLayout
{
    enum class Kind { Nothing, Common, Other, Long };
    Kind kind = Kind::Nothing;
    const char* next = nullptr;
    unsigned first = 0; // the trimmed line is [first, end)
    unsigned end = 0;
    unsigned x = 0, xSize = 0, y = 0, ySize = 0, name = 0, nameSize = 0;
    unsigned dir4 = 0, dir4Size = 0, dir5 = 0, dir5Size = 0;
    bool five = false;
    bool valid = false; // Common: AreCoordinatesValid of X and Y
};

// Whether the coordinate whose bytes are `field` (digits, one point at `pointBit`, the first
// byte perhaps "-") is within kLimit (180 or 90, a whole number of 3 or 2 digits). Its whole
// digits are counted from the first significant one; only when there are as many as the
// limit has are they compared, as text, with the fraction's being zero deciding a tie.
template <unsigned kLimit>
[[gnu::always_inline]] inline bool WithinLimit(const char* p, std::uint64_t nonZero,
                                               std::uint64_t field, std::uint64_t pointBit)
{
    constexpr int kDigits = kLimit >= 100 ? 3 : 2;
    constexpr std::uint32_t kLimitText = kLimit >= 100 ? 0x313830u : 0x3930u; // "180", "90"
    const std::uint64_t significant = nonZero & field;
    const auto point = static_cast<int>(Tz(pointBit) & 31);
    // Negative when no whole digit is significant.
    const int count = point - static_cast<int>(Tz(significant & (pointBit - 1)));
    const bool fractionNotZero = (significant & (0 - pointBit)) != 0;
    const std::uint32_t text =
        DigitsBefore(p, static_cast<unsigned>(point >= kDigits ? point : kDigits), kDigits);
    // Count, then the digits, then whether the fraction is zero, in one number: count is
    // below 32, the text below 2^24; a count below 0 makes the number negative.
    const std::int64_t key = static_cast<std::int64_t>(count) * (std::int64_t{1} << 26) |
                             std::int64_t{text} << 1 | std::int64_t{fractionNotZero};
    return key <= (std::int64_t{kDigits} << 26 | std::int64_t{kLimitText} << 1);
}

// The layout of the line at p from the masks of its 64 bytes. Holds nothing beyond SSE2
// and plain bit arithmetic, so that both the SSE2 and the AVX2 scans inline it; the common
// shape is tested without a branch, so that a mix of lines costs no mispredictions.
[[gnu::always_inline]] inline LineLayout LayoutOf(const LineMasks& m, const char* p,
                                                  const char* end)
{
    LineLayout l;
    const auto available = static_cast<std::size_t>(end - p);
    std::uint64_t lineEnds = m.lineEnd;
    // The bytes after the block are not text: its end ends the last line.
    if (available < 64)
        lineEnds = (lineEnds & Below(static_cast<unsigned>(available))) | std::uint64_t{1}
                                                                              << available;
    if (lineEnds == 0) {
        l.kind = LineLayout::Kind::Long;
        return l;
    }
    const unsigned lineEnd = Tz(lineEnds);
    l.next = p + lineEnd + (lineEnd < available);
    // A CR just before the line end belongs to it.
    const auto size = lineEnd - static_cast<unsigned>((m.cr << 1) >> lineEnd & 1);
    const std::uint64_t inside = Below(size);
    const std::uint64_t solid = ~m.blank & inside;
    if (solid == 0)
        return l;
    const unsigned first = Tz(solid);
    const unsigned lastEnd = EndOf(solid);
    l.first = first;
    l.end = lastEnd;
    if (kCommentStart[static_cast<unsigned char>(p[first])])
        return l;
    // The commas and quotes in order: two commas, the name's two quotes, then none or two
    // commas; blanks only between the second comma and the name; no CR.
    const std::uint64_t stops = (m.comma | m.quote) & inside;
    const std::uint64_t comma1 = Lowest(stops);
    const std::uint64_t fromComma2 = WithoutLowest(stops);
    const std::uint64_t comma2 = Lowest(fromComma2);
    const std::uint64_t fromOpen = WithoutLowest(fromComma2);
    const std::uint64_t open = Lowest(fromOpen);
    const std::uint64_t fromClose = WithoutLowest(fromOpen);
    const std::uint64_t close = Lowest(fromClose);
    const std::uint64_t rest = WithoutLowest(fromClose);
    const std::uint64_t comma3 = Lowest(rest);
    const std::uint64_t fromComma4 = WithoutLowest(rest);
    const std::uint64_t comma4 = Lowest(fromComma4);
    l.five = rest != 0;
    // Bits that must not be there, gathered into one test: quotes other than the name's, a
    // fifth comma after it, anything but blanks between the second comma and the name, CR.
    std::uint64_t stray = ((m.quote & inside) ^ (open | close)) | WithoutLowest(fromComma4) |
                          (solid & ((open - 1) ^ (2 * comma2 - 1))) | (m.cr & inside);
    // The fields, blanks trimmed, as bits and offsets.
    const std::uint64_t xLast = solid & (comma1 - 1);
    const std::uint64_t xField = UpTo(xLast) & (0 - Lowest(solid));
    const std::uint64_t yFrom = solid & (0 - 2 * comma1);
    const std::uint64_t yLast = solid & (comma2 - 1);
    const std::uint64_t yField = UpTo(yLast) & (0 - Lowest(yFrom));
    l.x = first;
    l.xSize = EndOf(xLast) - first;
    l.y = Tz(yFrom);
    l.ySize = EndOf(yLast) - l.y;
    l.name = Tz(open);
    l.nameSize = Tz(close) + 1 - l.name;
    l.dir4 = Tz(solid & (0 - 2 * comma3));
    l.dir4Size = EndOf(solid & (comma4 - 1)) - l.dir4;
    l.dir5 = Tz(solid & (0 - 2 * comma4));
    l.dir5Size = lastEnd - l.dir5;
    // X and Y: nothing but digits and points, and "-" only first. Those the general rules
    // decide alike: valid only with exactly one point and a digit, within the limits.
    const std::uint64_t digits = std::uint64_t{m.zero} | m.nonZero;
    const std::uint64_t leads = Lowest(xField) | Lowest(yFrom);
    const std::uint64_t xPoints = m.point & xField;
    const std::uint64_t yPoints = m.point & yField;
    stray |= (xField | yField) & ~(digits | m.point | (m.minus & leads));
    // Things that must be there: the closing quote, X and Y. Direction fields are written as
    // they stand, 16 bytes at a time: not empty, at most 16.
    const bool present = (close != 0) & (xField != 0) & (yField != 0);
    const bool directions = (comma4 != 0) & ((l.dir4Size - 1) < 16) & ((l.dir5Size - 1) < 16);
    const bool ok = (stray == 0) & present & (directions | (rest == 0));
    const bool xPoint = OneBit(xPoints);
    const bool yPoint = OneBit(yPoints);
    const bool xWithin = WithinLimit<180>(p, m.nonZero, xField, xPoints);
    const bool yWithin = WithinLimit<90>(p, m.nonZero, yField, yPoints);
    l.valid = xPoint & yPoint & ((digits & xField) != 0) & ((digits & yField) != 0) &
              ((m.nonZero & yField) != 0) & xWithin & yWithin;
    l.kind = ok ? LineLayout::Kind::Common : LineLayout::Kind::Other;
    return l;
}

// The scanned line in the form the tests and the general rules know.
inline const char* Scanned(const LineLayout& l, const char* p, const char* end,
                           ScannedCameraLine& out)
{
    switch (l.kind) {
    case LineLayout::Kind::Long:
        return ScanLongCameraLine(p, end, out);
    case LineLayout::Kind::Nothing:
        out.shape = ScannedCameraLine::Shape::Nothing;
        return l.next;
    case LineLayout::Kind::Other:
        out.shape = ScannedCameraLine::Shape::Other;
        out.line = View(p + l.first, p + l.end);
        return l.next;
    case LineLayout::Kind::Common:
        break;
    }
    out.shape = ScannedCameraLine::Shape::Common;
    out.line = View(p + l.first, p + l.end);
    out.fields[0] = std::string_view(p + l.x, l.xSize);
    out.fields[1] = std::string_view(p + l.y, l.ySize);
    out.fields[2] = std::string_view(p + l.name, l.nameSize);
    out.count = 3;
    if (l.five) {
        out.fields[3] = std::string_view(p + l.dir4, l.dir4Size);
        out.fields[4] = std::string_view(p + l.dir5, l.dir5Size);
        out.count = 5;
    }
    out.coordinates =
        l.valid ? ScannedCameraLine::Coordinates::Valid : ScannedCameraLine::Coordinates::NotValid;
    out.directionsPlain = true;
    return l.next;
}

} // namespace scan_detail

inline const char* ScanCameraLine(const char* p, const char* end, ScannedCameraLine& out)
{
    return scan_detail::Scanned(scan_detail::LayoutOf(scan_detail::MasksOf(p), p, end), p, end,
                                out);
}

#if defined(RQ_WIDE_LINE_SCAN)

namespace scan_detail {

// The bytes WideMasksOf compares with, 32 of each.
struct WideClasses
{
    static constexpr char kBytes[] = {'\n', '\r', ',', '"', ' ', '.', '0', '-', '9'};
    alignas(32) char bytes[sizeof kBytes][32];
    constexpr WideClasses() : bytes()
    {
        for (std::size_t c = 0; c < sizeof kBytes; ++c)
            for (char& b : bytes[c])
                b = kBytes[c];
    }
};
inline constexpr WideClasses kWideClasses;

[[gnu::always_inline, RQ_WIDE_TARGET]] inline __m256i Class(const char (*classes)[32], int c)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(classes[c]));
}

[[gnu::always_inline, RQ_WIDE_TARGET]] inline std::uint32_t Hits32(__m256i bytes, __m256i c)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, c)));
}

[[gnu::always_inline, RQ_WIDE_TARGET]] inline std::uint64_t Hits64(__m256i low, __m256i high,
                                                                   __m256i c)
{
    return std::uint64_t{Hits32(high, c)} << 32 | Hits32(low, c);
}

// MasksOf in two 32-byte halves.
[[gnu::always_inline, RQ_WIDE_TARGET]] inline LineMasks WideMasksOf(const char* p)
{
    // The bytes compared with are read from memory for every line, as operands of the
    // compares: kept in registers, they would be rebuilt after every call of the line loop
    // (no vector register survives a call), two instructions each.
    const char(*classes)[32] = kWideClasses.bytes;
    __asm__("" : "+r"(classes));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    LineMasks masks;
    masks.lineEnd = Hits64(low, high, Class(classes, 0));
    masks.cr = Hits64(low, high, Class(classes, 1));
    masks.comma = Hits64(low, high, Class(classes, 2));
    masks.quote = Hits64(low, high, Class(classes, 3));
    masks.blank = Hits64(low, high, Class(classes, 4));
    masks.point = Hits32(low, Class(classes, 5));
    masks.zero = Hits32(low, Class(classes, 6));
    masks.minus = Hits32(low, Class(classes, 7));
    // Signed compares: bytes from 0x80 on are below '0'.
    const __m256i above0 = _mm256_cmpgt_epi8(low, Class(classes, 6));
    const __m256i above9 = _mm256_cmpgt_epi8(low, Class(classes, 8));
    masks.nonZero =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(above9, above0)));
    return masks;
}

} // namespace scan_detail

// ScanCameraLine with its masks made by AVX2: only where WideLineScanAvailable(), and only
// from functions built for AVX2 too (or through its address), as it is always inlined.
[[gnu::always_inline, RQ_WIDE_TARGET]] inline const char*
ScanCameraLineWide(const char* p, const char* end, ScannedCameraLine& out)
{
    return scan_detail::Scanned(scan_detail::LayoutOf(scan_detail::WideMasksOf(p), p, end), p, end,
                                out);
}

#endif

#else

inline const char* ScanCameraLine(const char* p, const char* end, ScannedCameraLine& out)
{
    return ScanLongCameraLine(p, end, out);
}

#endif

} // namespace rq
