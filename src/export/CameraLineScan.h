#pragma once

#include "platform/AsciiText.h"
#include "platform/PaddedScan.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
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
// (X and Y unquoted, the name quoted, then nothing or two unquoted fields); those are settled
// here, everything else is handed back for the general rules.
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
// (end after the last one). Lines end in LF or CR LF, as TextReader reads them. Always inlined
// (compilers judge it too large otherwise): it runs once per camera line, and its results are
// best kept in registers.
inline const char* ScanCameraLine(const char* p, const char* end, ScannedCameraLine& out);

// ScanCameraLine for a line whose line end is not within its first 64 bytes.
const char* ScanLongCameraLine(const char* p, const char* end, ScannedCameraLine& out);

// True when the processor has AVX2, BMI1, BMI2 and LZCNT, so that ScanCameraLineWide may be called.
// The export decides once per pass; where it is false (or the build is not for x86-64)
// ScanCameraLine is the whole story.
bool WideLineScanAvailable();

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

struct LineMasks
{
    std::uint64_t lineEnd = 0;
    std::uint64_t comma = 0;
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;
};

inline std::uint64_t Hits(__m128i bytes, char c, int shift)
{
    const auto bits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    return static_cast<std::uint64_t>(bits) << shift;
}

// One bit per byte of the 64 bytes at p.
inline LineMasks MasksOf(const char* p)
{
    LineMasks masks;
    for (int block = 0; block < 4; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
        masks.lineEnd |= Hits(bytes, '\n', 16 * block);
        masks.comma |= Hits(bytes, ',', 16 * block);
        masks.quote |= Hits(bytes, '"', 16 * block);
        masks.blank |= Hits(bytes, ' ', 16 * block);
    }
    return masks;
}

// A bit for every CR among the 16 bytes at p.
inline std::uint32_t CrOf(const char* p)
{
    return static_cast<std::uint32_t>(
        Hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), '\r', 0));
}

// Bits below position n (n < 64).
inline std::uint64_t Below(unsigned n)
{
    return (std::uint64_t{1} << n) - 1;
}

// Bits above position n (n < 63).
inline std::uint64_t Above(unsigned n)
{
    return ~std::uint64_t{0} << (n + 1);
}

// The unquoted field in [from, stop), blanks at both ends removed. `solid` has a bit for every
// byte that is not a blank.
inline std::string_view Field(const char* p, std::uint64_t solid, unsigned from, unsigned stop)
{
    const std::uint64_t bits = solid & ~Below(from) & Below(stop);
    if (bits == 0)
        return std::string_view(p + stop, 0);
    const auto first = static_cast<unsigned>(std::countr_zero(bits));
    const auto end = 64u - static_cast<unsigned>(std::countl_zero(bits));
    return std::string_view(p + first, end - first);
}

enum class Limit { Within, Beyond, Undecided };

// The coordinate test for the plain form (optional sign, digits, exactly one ".", digits), 16
// bytes at a time: the whole part is compared by its count of significant digits and, only
// when that equals the limit's, by value; the fraction only by whether it is zero. Every other
// form is Undecided. kLimit is 180 or 90, a whole number of 3 or 2 digits.
template <unsigned kLimit> inline Limit CoordinateLimit(std::string_view text, bool& zero)
{
    constexpr unsigned kLimitDigits = kLimit >= 100 ? 3 : 2;
    const std::size_t size = text.size();
    if (size == 0 || size > 16)
        return Limit::Undecided;
    const char* p = text.data();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const unsigned inside = (1u << size) - 1;
    const auto digits = static_cast<unsigned>(_mm_movemask_epi8(
                            _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value))) &
                        inside;
    const auto point =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) &
        inside;
    const auto zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'))));
    const unsigned sign = (p[0] == '-') | (p[0] == '+');
    if ((digits | point | sign) != inside || point == 0 || (point & (point - 1)) != 0 ||
        digits == 0)
        return Limit::Undecided;
    const auto pointAt = static_cast<unsigned>(std::countr_zero(point));
    const unsigned significant = digits & ~zeros;
    const bool fractionZero = (significant >> pointAt) == 0;
    const unsigned whole = significant & ((1u << pointAt) - 1);
    // Significant whole digits: from the first non-zero one to the point.
    const unsigned count =
        whole != 0 ? pointAt - static_cast<unsigned>(std::countr_zero(whole)) : 0;
    zero = count == 0 && fractionZero;
    if (count != kLimitDigits)
        return count < kLimitDigits ? Limit::Within : Limit::Beyond;
    // As many digits as the limit has: they are all in the field, before the point.
    unsigned number = 0;
    for (unsigned back = kLimitDigits; back > 0; --back)
        number = 10 * number + static_cast<unsigned char>(p[pointAt - back] - '0');
    if (number != kLimit)
        return number < kLimit ? Limit::Within : Limit::Beyond;
    return fractionZero ? Limit::Within : Limit::Beyond;
}

inline ScannedCameraLine::Coordinates CoordinatesOf(std::string_view x, std::string_view y)
{
    bool xZero = false;
    bool yZero = false;
    const Limit xLimit = CoordinateLimit<180>(x, xZero);
    const Limit yLimit = CoordinateLimit<90>(y, yZero);
    if (xLimit == Limit::Undecided || yLimit == Limit::Undecided)
        return ScannedCameraLine::Coordinates::Undecided;
    return xLimit == Limit::Within && yLimit == Limit::Within && !yZero
               ? ScannedCameraLine::Coordinates::Valid
               : ScannedCameraLine::Coordinates::NotValid;
}

// ScanCameraLine with the masks of the 64 bytes at p already made. Holds nothing beyond
// SSE2, so that both the SSE2 and the AVX2 scan inline it.
[[gnu::always_inline]] inline const char*
ScanCameraLineWith(const LineMasks& masks, const char* p, const char* end, ScannedCameraLine& out)
{
    const auto available = static_cast<std::size_t>(end - p);
    std::uint64_t lineEnds = masks.lineEnd;
    // The bytes after the block are not text: its end ends the last line.
    if (available < 64)
        lineEnds = (lineEnds & Below(static_cast<unsigned>(available))) | std::uint64_t{1}
                                                                              << available;
    if (lineEnds == 0)
        return ScanLongCameraLine(p, end, out);
    const auto lineEnd = static_cast<unsigned>(std::countr_zero(lineEnds));
    const char* next = p + lineEnd + (lineEnd < available);
    const unsigned size = lineEnd - (lineEnd > 0 && p[lineEnd - 1] == '\r');
    const std::uint64_t solid = ~masks.blank & Below(size);
    if (solid == 0) {
        out.shape = ScannedCameraLine::Shape::Nothing;
        return next;
    }
    const auto first = static_cast<unsigned>(std::countr_zero(solid));
    const auto last = 63u - static_cast<unsigned>(std::countl_zero(solid));
    out.line = std::string_view(p + first, last + 1 - first);
    if (kCommentStart[static_cast<unsigned char>(p[first])]) {
        out.shape = ScannedCameraLine::Shape::Nothing;
        return next;
    }
    out.shape = ScannedCameraLine::Shape::Other;
    const std::uint64_t inside = Below(last + 1);
    const std::uint64_t commas = masks.comma & inside;
    const std::uint64_t quotes = masks.quote & inside;
    // Exactly two double quotes: the name's.
    const std::uint64_t closingQuote = quotes & (quotes - 1);
    if (closingQuote == 0 || (closingQuote & (closingQuote - 1)) != 0)
        return next;
    const auto open = static_cast<unsigned>(std::countr_zero(quotes));
    const auto close = static_cast<unsigned>(std::countr_zero(closingQuote));
    // Exactly two commas before the name, and blanks only between the second and the name.
    const std::uint64_t before = commas & Below(open);
    const std::uint64_t second = before & (before - 1);
    if (second == 0 || (second & (second - 1)) != 0)
        return next;
    const auto comma1 = static_cast<unsigned>(std::countr_zero(before));
    const auto comma2 = static_cast<unsigned>(std::countr_zero(second));
    if ((solid & Above(comma2) & Below(open)) != 0)
        return next;
    // After the name: no comma (three fields) or exactly two (five).
    const std::uint64_t after = commas & Above(close);
    if (after != 0) {
        const std::uint64_t fourth = after & (after - 1);
        if (fourth == 0 || (fourth & (fourth - 1)) != 0)
            return next;
        const auto comma3 = static_cast<unsigned>(std::countr_zero(after));
        const auto comma4 = static_cast<unsigned>(std::countr_zero(fourth));
        out.fields[3] = Field(p, solid, comma3 + 1, comma4);
        out.fields[4] = Field(p, solid, comma4 + 1, last + 1);
        out.count = 5;
        // No comma past the fourth by the shape; a CR (CR CR LF line ends, say) is looked for
        // in one go over both fields, which are short.
        const unsigned tail = last - comma3;
        out.directionsPlain =
            tail <= 16 && (CrOf(p + comma3 + 1) & ((std::uint32_t{1} << tail) - 1)) == 0;
    } else {
        out.count = 3;
        out.directionsPlain = true;
    }
    out.fields[0] = Field(p, solid, first, comma1);
    out.fields[1] = Field(p, solid, comma1 + 1, comma2);
    out.fields[2] = std::string_view(p + open, close + 1 - open);
    out.shape = ScannedCameraLine::Shape::Common;
    out.coordinates = CoordinatesOf(out.fields[0], out.fields[1]);
    return next;
}

} // namespace scan_detail

[[gnu::always_inline]] inline const char* ScanCameraLine(const char* p, const char* end,
                                                         ScannedCameraLine& out)
{
    return scan_detail::ScanCameraLineWith(scan_detail::MasksOf(p), p, end, out);
}

#if defined(RQ_WIDE_LINE_SCAN)

namespace scan_detail {

[[gnu::always_inline, RQ_WIDE_TARGET]] inline std::uint64_t Hits32(__m256i low, __m256i high,
                                                                   char c)
{
    const __m256i wanted = _mm256_set1_epi8(c);
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return std::uint64_t{highBits} << 32 | lowBits;
}

// MasksOf in two 32-byte halves: half the compares, movemasks, shifts and ors of the 16-byte
// steps, which were a tenth of a camera line's cost.
[[gnu::always_inline, RQ_WIDE_TARGET]] inline LineMasks WideMasksOf(const char* p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    LineMasks masks;
    masks.lineEnd = Hits32(low, high, '\n');
    masks.comma = Hits32(low, high, ',');
    masks.quote = Hits32(low, high, '"');
    masks.blank = Hits32(low, high, ' ');
    return masks;
}

} // namespace scan_detail

// ScanCameraLine with its masks made by AVX2: only where WideLineScanAvailable(), and only
// from functions built for AVX2 too (or through its address), as it is always inlined.
[[gnu::always_inline, RQ_WIDE_TARGET]] inline const char*
ScanCameraLineWide(const char* p, const char* end, ScannedCameraLine& out)
{
    return scan_detail::ScanCameraLineWith(scan_detail::WideMasksOf(p), p, end, out);
}

#endif

#else

[[gnu::always_inline]] inline const char* ScanCameraLine(const char* p, const char* end,
                                                         ScannedCameraLine& out)
{
    using namespace scan_detail;
    return ScanLongCameraLine(p, end, out);
}

#endif

} // namespace rq
