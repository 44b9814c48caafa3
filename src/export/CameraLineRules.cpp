#include "export/CameraLineRules.h"

#include "core/NumberText.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RQ_NAME_FILTER 1
#endif

namespace rq {

namespace {

enum class Limit { Within, Beyond, Undecided };

// One pass over the common form (optional sign, digits, one ".", digits): Within or Beyond
// the limit, or Beyond for text that cannot be a valid coordinate at all (no "." or not a
// number). Anything else, an exponent in particular, is Undecided and takes the full test.
// The whole part is compared by value (capped above every limit), the fraction only by whether
// it is zero.
Limit QuickCoordinate(std::string_view text, unsigned limit, bool& zero)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p == end)
        return Limit::Beyond;
    // Long forms are read as the platform reads numbers, rounding included.
    if (text.size() > 20)
        return Limit::Undecided;
    p += (*p == '+' || *p == '-');
    const char* const digits = p;
    unsigned whole = 0;
    unsigned digit = 0;
    while (p < end && (digit = static_cast<unsigned char>(*p - '0')) < 10) {
        whole = std::min(whole * 10 + digit, 1000u);
        ++p;
    }
    const bool anyWholeDigit = p != digits;
    if (p == end || *p != '.')
        return (p != end && (*p | 0x20) == 'e') ? Limit::Undecided : Limit::Beyond;
    const char* const fraction = ++p;
    unsigned nonZero = 0;
    while (p < end && (digit = static_cast<unsigned char>(*p - '0')) < 10) {
        nonZero |= digit;
        ++p;
    }
    if (p != end)
        return (*p | 0x20) == 'e' ? Limit::Undecided : Limit::Beyond;
    if (!anyWholeDigit && p == fraction)
        return Limit::Beyond; // "." alone
    zero = whole == 0 && nonZero == 0;
    if (whole != limit)
        return whole < limit ? Limit::Within : Limit::Beyond;
    return nonZero == 0 ? Limit::Within : Limit::Beyond;
}

double ParseWholeNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Far beyond every limit, or so small it reads as 0.
        const auto e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        return tiny ? 0.0 : HUGE_VAL;
    }
    return value;
}

// The full reading, for the forms the quick pass leaves open.
bool WithinLimit(std::string_view text, double limit, bool& zero)
{
    const double value = ParseWholeNumber(text);
    zero = value == 0.0;
    return std::fabs(value) <= limit;
}

} // namespace

bool NameMatchesPatterns(std::string_view name, const ItemList& patterns)
{
    for (const auto& pattern : patterns) {
        const std::string_view text = TrimBlanks(pattern);
        if (!text.empty() && ContainsIgnoringCase(name, text))
            return true;
    }
    return false;
}

bool AreCoordinatesValid(std::string_view x, std::string_view y)
{
    bool xZero = false;
    bool yZero = false;
    const Limit xLimit = QuickCoordinate(x, 180, xZero);
    const Limit yLimit = QuickCoordinate(y, 90, yZero);
    if (xLimit != Limit::Undecided && yLimit != Limit::Undecided)
        return xLimit == Limit::Within && yLimit == Limit::Within && !yZero;
    if (x.find('.') == std::string_view::npos || y.find('.') == std::string_view::npos)
        return false;
    if (!IsWholeNumberText(x) || !IsWholeNumberText(y))
        return false;
    return WithinLimit(x, 180.0, xZero) && WithinLimit(y, 90.0, yZero) && !yZero;
}

bool AreZeroCoordinates(std::string_view x, std::string_view y)
{
    return x.find("0.0") != std::string_view::npos && y.find("0.0") != std::string_view::npos;
}

TypeNameMatcher::TypeNameMatcher(const PatternSlots& typeSearchPatterns)
{
    for (int t = 1; t <= 5; ++t) {
        const auto& slot = typeSearchPatterns[static_cast<std::size_t>(t)];
        if (!slot)
            continue;
        for (const auto& pattern : *slot) {
            const std::string_view text = TrimBlanks(pattern);
            if (text.empty())
                continue;
            Pattern p{ToLowerAscii(text), t, 0};
            if (p.lowered.size() >= 4) {
                p.key = KeyOf(p.lowered.data());
                const std::uint32_t slotIndex = Slot(p.key);
                m_slots[slotIndex / 64] |= std::uint64_t{1} << (slotIndex % 64);
                m_long.push_back(std::move(p));
            } else {
                m_short.push_back(std::move(p));
            }
        }
    }
    PrepareFilter();
    if (m_long.empty())
        return;
    m_window = m_long.front().lowered.size();
    for (const auto& p : m_long)
        m_window = std::min(m_window, p.lowered.size());
    m_window = std::min<std::size_t>(m_window, 200);
    m_shift.assign(4096, static_cast<std::uint8_t>(m_window - 1));
    for (const auto& p : m_long) {
        for (std::size_t q = 2; q <= m_window; ++q) {
            auto& shift = m_shift[PairIndex(p.lowered[q - 2], p.lowered[q - 1])];
            shift = std::min(shift, static_cast<std::uint8_t>(m_window - q));
        }
    }
}

// The four bytes with bit 5 set in each: that folds ASCII upper case onto lower case, and the
// other bytes it folds together only cost an extra comparison.
std::uint32_t TypeNameMatcher::KeyOf(const char* fourBytes)
{
    std::uint32_t word;
    std::memcpy(&word, fourBytes, 4);
    return word | 0x20202020u;
}

bool TypeNameMatcher::MatchesAt(const Pattern& pattern, std::string_view name,
                                std::size_t position) const
{
    if (pattern.lowered.size() > name.size() - position)
        return false;
    for (std::size_t j = 0; j < pattern.lowered.size(); ++j) {
        if (AsciiLower(name[position + j]) != pattern.lowered[j])
            return false;
    }
    return true;
}

int TypeNameMatcher::Match(std::string_view name) const
{
    int best = 0;
    for (const Pattern& p : m_short) {
        if (best != 0 && p.type >= best)
            break;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (MatchesAt(p, name, i)) {
                best = p.type;
                break;
            }
        }
    }
    if (best == 1 || m_long.empty() || name.size() < m_window)
        return best;
    const char* data = name.data();
    for (std::size_t i = 0; i + m_window <= name.size();) {
        const char* windowEnd = data + i + m_window;
        const std::uint8_t shift = m_shift[PairIndex(windowEnd[-2], windowEnd[-1])];
        if (shift != 0) {
            i += shift;
            continue;
        }
        const std::uint32_t key = KeyOf(data + i++);
        const std::uint32_t slotIndex = Slot(key);
        if ((m_slots[slotIndex / 64] >> (slotIndex % 64) & 1) == 0)
            continue;
        for (const Pattern& p : m_long) {
            if (best != 0 && p.type >= best)
                break;
            if (p.key == key && MatchesAt(p, name, i - 1)) {
                best = p.type;
                break;
            }
        }
        if (best == 1)
            return best;
    }
    return best;
}

void TypeNameMatcher::PrepareFilter()
{
    for (const auto* list : {&m_short, &m_long})
        m_sorted.insert(m_sorted.end(), list->begin(), list->end());
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const Pattern& a, const Pattern& b) { return a.type < b.type; });
    if (m_sorted.empty())
        return;
    m_shortest = m_sorted.front().lowered.size();
    for (const Pattern& p : m_sorted)
        m_shortest = std::min(m_shortest, p.lowered.size());
    const std::size_t count = m_sorted.size();
    for (std::size_t b = 0; b <= 8; ++b)
        m_bucketBegin[b] = count * b / 8;
    for (std::size_t b = 0; b < 8; ++b) {
        m_bucketType[b] = m_bucketBegin[b] < m_bucketBegin[b + 1] ? m_sorted[m_bucketBegin[b]].type
                                                                  : std::numeric_limits<int>::max();
        for (std::size_t j = m_bucketBegin[b]; j < m_bucketBegin[b + 1]; ++j) {
            const std::string& text = m_sorted[j].lowered;
            for (std::size_t k = 0; k < kFilterDepth && k < m_shortest; ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                const auto other = static_cast<unsigned char>(AsciiUpper(text[k]));
                for (const unsigned char v : {c, other}) {
                    m_lowHalf[k][v & 15] |= static_cast<std::uint8_t>(1u << b);
                    m_highHalf[k][v >> 4] |= static_cast<std::uint8_t>(1u << b);
                }
            }
        }
    }
    for (int t = 0; t <= 6; ++t) {
        for (std::size_t b = 0; b < 8; ++b) {
            if (t == 0 || m_bucketType[b] < t)
                m_bucketsBelow[static_cast<std::size_t>(t)] |= 1u << b;
        }
    }
    for (const Pattern& p : m_sorted) {
        m_patternStart.push_back(m_patternBytes.size());
        m_patternBytes.insert(m_patternBytes.end(), p.lowered.begin(), p.lowered.end());
        m_patternBytes.resize((m_patternBytes.size() + 15) / 16 * 16, '\0');
    }
    // Bytes beyond the shortest pattern's length filter nothing.
    for (std::size_t k = m_shortest; k < kFilterDepth; ++k) {
        std::memset(m_lowHalf[k], 0xFF, 16);
        std::memset(m_highHalf[k], 0xFF, 16);
    }
    if (!SetPaddedSearch(PaddedSearch::Filter32))
        SetPaddedSearch(PaddedSearch::Filter16);
}

bool TypeNameMatcher::SetPaddedSearch(PaddedSearch search)
{
    bool available = search == PaddedSearch::Plain;
#if defined(RQ_NAME_FILTER)
    if (search == PaddedSearch::Filter16)
        available = __builtin_cpu_supports("ssse3");
    else if (search == PaddedSearch::Filter32)
        available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2");
#endif
    if (available)
        m_search = search;
    return available;
}

// MatchPadded without the 32-position search.
int TypeNameMatcher::MatchPaddedNarrow(std::string_view name) const
{
    return m_search == PaddedSearch::Filter16 ? MatchFiltered(name) : Match(name);
}

#if defined(RQ_NAME_FILTER)

// The filter's candidate positions of one round (bit i of mask: position base + i, its
// pattern buckets in buckets[i]) checked exactly. Updates best and the buckets still worth
// checking; true once type 1 is found, as nothing can beat it.
__attribute__((target("ssse3"), always_inline)) inline bool
TypeNameMatcher::CheckCandidates(const std::uint8_t* buckets, std::uint32_t mask,
                                 std::string_view name, std::size_t base, int& best,
                                 unsigned& allowed) const
{
    const std::size_t size = name.size();
    const char* data = name.data();
    for (; mask != 0; mask &= mask - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(mask));
        for (unsigned bits = buckets[i] & allowed; bits != 0; bits &= bits - 1) {
            const auto b = static_cast<std::size_t>(std::countr_zero(bits));
            for (std::size_t j = m_bucketBegin[b]; j < m_bucketBegin[b + 1]; ++j) {
                const Pattern& pattern = m_sorted[j];
                if (best != 0 && pattern.type >= best)
                    break;
                if (pattern.lowered.size() <= size - (base + i) &&
                    FilteredMatchesAt(j, data + base + i)) {
                    best = pattern.type;
                    break;
                }
            }
        }
        if (best == 1)
            return true;
        allowed = m_bucketsBelow[static_cast<std::size_t>(best)];
    }
    return false;
}

__attribute__((target("ssse3"))) int TypeNameMatcher::MatchFiltered(std::string_view name) const
{
    const std::size_t size = name.size();
    if (size < m_shortest)
        return 0;
    // A pattern can only start where the shortest one still fits.
    const std::size_t positions = size - m_shortest + 1;
    const char* data = name.data();
    const __m128i halfMask = _mm_set1_epi8(0x0F);
    __m128i low[kFilterDepth];
    __m128i high[kFilterDepth];
    for (std::size_t k = 0; k < kFilterDepth; ++k) {
        low[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(m_lowHalf[k]));
        high[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(m_highHalf[k]));
    }
    int best = 0;
    unsigned allowed = 0xFF; // buckets that may still lower best
    for (std::size_t base = 0; base < positions; base += 16) {
        __m128i candidates = _mm_set1_epi8(static_cast<char>(allowed));
        for (std::size_t k = 0; k < kFilterDepth; ++k) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + k));
            const __m128i lowHits = _mm_shuffle_epi8(low[k], _mm_and_si128(bytes, halfMask));
            const __m128i highHits =
                _mm_shuffle_epi8(high[k], _mm_and_si128(_mm_srli_epi16(bytes, 4), halfMask));
            candidates = _mm_and_si128(candidates, _mm_and_si128(lowHits, highHits));
        }
        unsigned mask = ~static_cast<unsigned>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(candidates, _mm_setzero_si128()))) &
                        0xFFFFu;
        if (positions - base < 16)
            mask &= (1u << (positions - base)) - 1;
        if (mask == 0)
            continue;
        alignas(16) std::uint8_t buckets[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(buckets), candidates);
        if (CheckCandidates(buckets, mask, name, base, best, allowed))
            return best;
    }
    return best;
}

// MatchFiltered over 32 positions at a time, so that one round covers most camera names. The
// same steps: the 16-byte tables stand in both halves, as the byte shuffle works per half.
// Loads reach 32 + kFilterDepth - 1 bytes past a position, hence kMatchPadding. Built with
// BMI1 and BMI2 too, which every AVX2 processor has, for the walk over the candidates.
__attribute__((target("avx2,bmi,bmi2"))) int
TypeNameMatcher::MatchFiltered32(std::string_view name) const
{
    const std::size_t size = name.size();
    if (size < m_shortest)
        return 0;
    const std::size_t positions = size - m_shortest + 1;
    const char* data = name.data();
    const __m256i halfMask = _mm256_set1_epi8(0x0F);
    __m256i low[kFilterDepth];
    __m256i high[kFilterDepth];
    for (std::size_t k = 0; k < kFilterDepth; ++k) {
        low[k] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(m_lowHalf[k])));
        high[k] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(m_highHalf[k])));
    }
    int best = 0;
    unsigned allowed = 0xFF;
    for (std::size_t base = 0; base < positions; base += 32) {
        __m256i candidates = _mm256_set1_epi8(static_cast<char>(allowed));
        for (std::size_t k = 0; k < kFilterDepth; ++k) {
            const __m256i bytes =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base + k));
            const __m256i lowHits = _mm256_shuffle_epi8(low[k], _mm256_and_si256(bytes, halfMask));
            const __m256i highHits = _mm256_shuffle_epi8(
                high[k], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halfMask));
            candidates = _mm256_and_si256(candidates, _mm256_and_si256(lowHits, highHits));
        }
        std::uint32_t mask = ~static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(candidates, _mm256_setzero_si256())));
        if (positions - base < 32)
            mask &= (std::uint32_t{1} << (positions - base)) - 1;
        if (mask == 0)
            continue;
        alignas(32) std::uint8_t buckets[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), candidates);
        if (CheckCandidates(buckets, mask, name, base, best, allowed))
            return best;
    }
    return best;
}

// Whether sorted pattern j stands at text (which has room for it), ASCII letters of the text
// folded to lower case exactly.
__attribute__((target("ssse3"), always_inline)) inline bool
TypeNameMatcher::FilteredMatchesAt(std::size_t j, const char* text) const
{
    const std::size_t size = m_sorted[j].lowered.size();
    const char* pattern = m_patternBytes.data() + m_patternStart[j];
    for (std::size_t done = 0; done < size; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                            _mm_cmpgt_epi8(_mm_set1_epi8('Z' + 1), bytes));
        const __m128i lower = _mm_or_si128(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
        const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + done));
        unsigned differ =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lower, wanted))) & 0xFFFFu;
        if (size - done < 16)
            differ &= (1u << (size - done)) - 1;
        if (differ != 0)
            return false;
    }
    return true;
}

#else

int TypeNameMatcher::MatchFiltered(std::string_view name) const
{
    return Match(name);
}

int TypeNameMatcher::MatchFiltered32(std::string_view name) const
{
    return Match(name);
}

bool TypeNameMatcher::FilteredMatchesAt(std::size_t, const char*) const
{
    return false;
}

#endif

} // namespace rq
