// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CameraLineRules.h"

#include "core/NumberText.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <utility>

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
    // A pattern met again, in its own type or a later one, cannot change the lowest type a
    // name matches; one longer than a line cannot occur in a camera name.
    std::unordered_set<std::string> seen;
    for (const int t : CameraTypes()) {
        const auto& slot = typeSearchPatterns[t];
        if (!slot)
            continue;
        for (const auto& pattern : *slot) {
            const std::string_view text = TrimBlanks(pattern);
            if (text.empty() || text.size() > TextReader::kMaxLineLength)
                continue;
            Pattern p{ToLowerAscii(text), t, 0};
            if (!seen.insert(p.lowered).second)
                continue;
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

namespace {

// Patterns that share their first bytes, and which low halves those bytes have.
struct FilterGroup
{
    std::vector<std::size_t> patterns;
    std::array<std::uint16_t, 8> low{};
};

// How many byte sequences a group's tables let through: a measure of how often text passes.
double FilterCost(const FilterGroup& group, std::size_t depth)
{
    double cost = 1.0;
    for (std::size_t k = 0; k < depth; ++k)
        cost *= std::popcount(group.low[k]);
    return cost;
}

void MergeGroup(FilterGroup& into, const FilterGroup& from)
{
    into.patterns.insert(into.patterns.end(), from.patterns.begin(), from.patterns.end());
    for (std::size_t k = 0; k < into.low.size(); ++k)
        into.low[k] |= from.low[k];
}

} // namespace

void TypeNameMatcher::PrepareFilter()
{
    std::vector<const Pattern*> all;
    for (const auto* list : {&m_short, &m_long}) {
        for (const Pattern& p : *list)
            all.push_back(&p);
    }
    if (all.empty()) {
        if (!SetPaddedSearch(PaddedSearch::Filter32))
            SetPaddedSearch(PaddedSearch::Filter16);
        return;
    }
    m_shortest = all.front()->lowered.size();
    for (const Pattern* p : all)
        m_shortest = std::min(m_shortest, p->lowered.size());
    m_depth = std::min(kFilterDepth, m_shortest);
    static_assert(kFilterDepth <= std::tuple_size_v<decltype(FilterGroup::low)>);

    // One group per distinct start of m_depth bytes, in byte order, so that neighbours share
    // what they start with.
    const auto start = [this](const Pattern* p) {
        return std::string_view(p->lowered).substr(0, m_depth);
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const Pattern* a, const Pattern* b) { return start(a) < start(b); });
    std::vector<FilterGroup> groups;
    for (std::size_t j = 0; j < all.size(); ++j) {
        if (j == 0 || start(all[j]) != start(all[j - 1]))
            groups.emplace_back();
        groups.back().patterns.push_back(j);
        for (std::size_t k = 0; k < m_depth; ++k) {
            const auto byte = static_cast<unsigned char>(all[j]->lowered[k]);
            groups.back().low[k] |= static_cast<std::uint16_t>(1u << (byte & 15));
            m_highBytes = m_highBytes || byte >= 0x80;
        }
    }
    // Long lists are first cut into neighbouring runs, then the two groups whose union lets
    // least more text through are joined until eight are left.
    constexpr std::size_t kMostGroups = 64;
    if (groups.size() > kMostGroups) {
        std::vector<FilterGroup> runs(kMostGroups);
        for (std::size_t g = 0; g < groups.size(); ++g)
            MergeGroup(runs[g * kMostGroups / groups.size()], groups[g]);
        groups = std::move(runs);
    }
    while (groups.size() > 8) {
        std::size_t first = 0;
        std::size_t second = 1;
        double cheapest = std::numeric_limits<double>::infinity();
        for (std::size_t a = 0; a < groups.size(); ++a) {
            for (std::size_t b = a + 1; b < groups.size(); ++b) {
                FilterGroup joined = groups[a];
                MergeGroup(joined, groups[b]);
                const double added = FilterCost(joined, m_depth) - FilterCost(groups[a], m_depth) -
                                     FilterCost(groups[b], m_depth);
                if (added < cheapest) {
                    cheapest = added;
                    first = a;
                    second = b;
                }
            }
        }
        MergeGroup(groups[first], groups[second]);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(second));
    }

    for (std::size_t b = 0; b < groups.size(); ++b) {
        for (const std::size_t j : groups[b].patterns) {
            for (int t = all[j]->type + 1; t <= kNoType; ++t)
                m_bucketsBelow[t] |= static_cast<std::uint8_t>(1u << b);
            m_lowestType = std::min(m_lowestType, all[j]->type);
        }
        for (std::size_t k = 0; k < m_depth; ++k) {
            for (unsigned half = 0; half < 16; ++half) {
                if (groups[b].low[k] >> half & 1)
                    m_lowHalf[k][half] |= static_cast<std::uint8_t>(1u << b);
            }
        }
    }

    // The exact checks: a position's key leads through a hash table to the patterns with that
    // key, lowest type first.
    const std::size_t keyBytes = std::min<std::size_t>(m_shortest, 8);
    m_keyMask = keyBytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * keyBytes)) - 1;
    std::vector<std::pair<std::uint64_t, const Pattern*>> keyed;
    for (const Pattern* p : all) {
        std::uint64_t key = 0;
        std::memcpy(&key, p->lowered.data(), keyBytes);
        keyed.emplace_back((key | 0x2020202020202020u) & m_keyMask, p);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->type < b.second->type;
    });
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * keyed.size()));
    m_slotShift = 64 - static_cast<unsigned>(std::countr_zero(slots));
    m_entries.assign(slots + keyed.size() + 1, KeyEntry{});
    // The first free entry at or after a slot, found through links that skip taken runs, so
    // that many patterns of one key (or of keys close together) are placed in linear time.
    std::vector<std::uint32_t> freeFrom(m_entries.size());
    for (std::size_t i = 0; i < freeFrom.size(); ++i)
        freeFrom[i] = static_cast<std::uint32_t>(i);
    const auto firstFree = [&freeFrom](std::size_t slot) {
        std::size_t root = slot;
        while (freeFrom[root] != root)
            root = freeFrom[root];
        while (freeFrom[slot] != root)
            slot = std::exchange(freeFrom[slot], static_cast<std::uint32_t>(root));
        return root;
    };
    for (const auto& [key, pattern] : keyed) {
        const std::size_t slot = firstFree(KeySlotOf(key));
        freeFrom[slot] = static_cast<std::uint32_t>(slot + 1);
        KeyEntry& entry = m_entries[slot];
        entry.key = key;
        entry.size = static_cast<std::uint32_t>(pattern->lowered.size());
        entry.type = pattern->type;
        entry.rest = static_cast<std::uint32_t>(m_compare.size());
        for (std::size_t done = 0; done < pattern->lowered.size(); done += kChunk) {
            std::array<std::uint8_t, 2 * kChunk> chunk;
            chunk.fill(0xFF);
            for (std::size_t i = 0; i < kChunk && done + i < pattern->lowered.size(); ++i) {
                const char c = pattern->lowered[done + i];
                chunk[i] = static_cast<std::uint8_t>(c);
                chunk[kChunk + i] = c >= 'a' && c <= 'z' ? 0x20 : 0x00;
            }
            if (done == 0) {
                std::memcpy(entry.lowered, chunk.data(), kChunk);
                std::memcpy(entry.cases, chunk.data() + kChunk, kChunk);
            } else {
                m_compare.insert(m_compare.end(), chunk.begin(), chunk.end());
            }
        }
    }
    if (!SetPaddedSearch(PaddedSearch::Filter32))
        SetPaddedSearch(PaddedSearch::Filter16);
}

#if defined(RQ_NAME_FILTER)

struct TypeNameMatcher::Filter
{
    using Matcher = TypeNameMatcher;

    static int MatchNone(const Matcher&, std::string_view) { return 0; }

    // Whether bytes match a chunk of a pattern's lowered bytes and case bits.
    static bool ChunkMatches(__m128i bytes, const std::uint8_t* lowered, const std::uint8_t* cases)
        __attribute__((always_inline))
    {
        const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowered));
        const __m128i folded =
            _mm_or_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cases)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(folded, wanted)) == 0xFFFF;
    }

    // The rest of a pattern longer than one chunk, at text.
    static bool RestMatches(const Matcher& m, const KeyEntry& entry, const char* text)
    {
        const std::uint8_t* chunk = m.m_compare.data() + entry.rest;
        for (std::size_t done = kChunk; done < entry.size; done += kChunk, chunk += 2 * kChunk) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
            if (!ChunkMatches(bytes, chunk, chunk + kChunk))
                return false;
        }
        return true;
    }

    // The candidate positions of a round (bit i of mask: position base + i) checked exactly,
    // in order. Lowers best; true once best is the lowest type there is, as nothing can beat
    // it. The key reads 8 bytes from a position where the shortest pattern fits, so at most
    // 7 past the name, and the compare 16 from one where the pattern fits.
    static bool CheckCandidates(const Matcher& m, std::uint32_t mask, std::string_view name,
                                std::size_t base, int& best) __attribute__((always_inline))
    {
        const char* text = name.data() + base;
        const std::size_t room = name.size() - base;
        for (; mask != 0; mask &= mask - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(mask));
            std::uint64_t key;
            std::memcpy(&key, text + i, sizeof key);
            key = (key | 0x2020202020202020u) & m.m_keyMask;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            for (const KeyEntry* e = m.m_entries.data() + m.KeySlotOf(key); e->key != 0; ++e) {
                if (e->key == key && e->type < best && e->size <= room - i &&
                    ChunkMatches(bytes, e->lowered, e->cases) &&
                    (e->size <= kChunk || RestMatches(m, *e, text + i))) {
                    best = e->type;
                    break;
                }
            }
            if (best == m.m_lowestType)
                return true;
        }
        return false;
    }

    // For each of the first Depth bytes of a pattern, the buckets whose patterns have a byte
    // with that low half there. A byte of 0x80 or above goes to the byte shuffle unmasked
    // when no pattern has one, as its top bit gives it no bucket.
    template <std::size_t Depth, bool HighBytes>
    __attribute__((target("ssse3"), always_inline)) static __m128i Buckets16(const Matcher& m,
                                                                             const char* text)
    {
        __m128i candidates = _mm_set1_epi8(-1);
        for (std::size_t k = 0; k < Depth; ++k) {
            const __m128i table = _mm_load_si128(reinterpret_cast<const __m128i*>(m.m_lowHalf[k]));
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
            if constexpr (HighBytes)
                bytes = _mm_and_si128(bytes, _mm_set1_epi8(0x0F));
            candidates = _mm_and_si128(candidates, _mm_shuffle_epi8(table, bytes));
        }
        return candidates;
    }

    // Buckets16 for 32 positions: the 16-byte tables stand in both halves, as the byte
    // shuffle works per half.
    template <std::size_t Depth, bool HighBytes>
    __attribute__((target("avx2"), always_inline)) static __m256i Buckets32(const Matcher& m,
                                                                            const char* text)
    {
        __m256i candidates = _mm256_set1_epi8(-1);
        for (std::size_t k = 0; k < Depth; ++k) {
            const __m256i table = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(m.m_lowHalf[k])));
            __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + k));
            if constexpr (HighBytes)
                bytes = _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
            candidates = _mm256_and_si256(candidates, _mm256_shuffle_epi8(table, bytes));
        }
        return candidates;
    }

    // Every round of a name, 16 positions each; the loads reach 16 + Depth - 2 bytes past a
    // position where a pattern of at least Depth bytes may start, so at most 15 past the name.
    template <std::size_t Depth, bool HighBytes>
    __attribute__((target("ssse3"))) static int Match16(const Matcher& m, std::string_view name)
    {
        if (name.size() < m.m_shortest)
            return 0;
        const std::size_t positions = name.size() - m.m_shortest + 1;
        int best = kNoType;
        __m128i allowed = _mm_set1_epi8(-1);
        for (std::size_t base = 0; base < positions; base += 16) {
            const __m128i candidates =
                _mm_and_si128(Buckets16<Depth, HighBytes>(m, name.data() + base), allowed);
            std::uint32_t mask = ~static_cast<std::uint32_t>(_mm_movemask_epi8(
                                     _mm_cmpeq_epi8(candidates, _mm_setzero_si128()))) &
                                 0xFFFFu;
            if (positions - base < 16)
                mask &= (std::uint32_t{1} << (positions - base)) - 1;
            if (mask == 0)
                continue;
            if (CheckCandidates(m, mask, name, base, best))
                break;
            allowed =
                _mm_set1_epi8(static_cast<char>(m.m_bucketsBelow[static_cast<std::size_t>(best)]));
        }
        return best == kNoType ? 0 : best;
    }

    // Match16 over 32 positions a round, for names longer than one round: the loads reach at
    // most 31 bytes past the name. Built with BMI1 and BMI2 too, which every AVX2 processor
    // has, for the bit walks.
    template <std::size_t Depth, bool HighBytes>
    __attribute__((target("avx2,bmi,bmi2"), noinline)) static int
    MatchRounds32(const Matcher& m, std::string_view name)
    {
        const std::size_t positions = name.size() - m.m_shortest + 1;
        int best = kNoType;
        __m256i allowed = _mm256_set1_epi8(-1);
        for (std::size_t base = 0; base < positions; base += 32) {
            const __m256i candidates =
                _mm256_and_si256(Buckets32<Depth, HighBytes>(m, name.data() + base), allowed);
            std::uint32_t mask = ~static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(candidates, _mm256_setzero_si256())));
            if (positions - base < 32)
                mask = _bzhi_u32(mask, static_cast<unsigned>(positions - base));
            if (mask == 0)
                continue;
            if (CheckCandidates(m, mask, name, base, best))
                break;
            allowed = _mm256_set1_epi8(
                static_cast<char>(m.m_bucketsBelow[static_cast<std::size_t>(best)]));
        }
        return best == kNoType ? 0 : best;
    }

    // The exact checks of a one-round name, out of line so that the filter keeps few
    // registers and a name without candidates costs little more than its look-ups.
    __attribute__((target("avx2,bmi,bmi2"), noinline)) static int
    CheckRound(const Matcher& m, std::uint32_t mask, std::string_view name)
    {
        int best = kNoType;
        CheckCandidates(m, mask, name, 0, best);
        return best == kNoType ? 0 : best;
    }

    // Most camera names take one round of 32 positions, which is done here.
    template <std::size_t Depth, bool HighBytes>
    __attribute__((target("avx2,bmi,bmi2"))) static int Match32(const Matcher& m,
                                                                std::string_view name)
    {
        const std::size_t size = name.size();
        if (size < m.m_shortest)
            return 0;
        const std::size_t positions = size - m.m_shortest + 1;
        if (positions > 32)
            return MatchRounds32<Depth, HighBytes>(m, name);
        const __m256i candidates = Buckets32<Depth, HighBytes>(m, name.data());
        const std::uint32_t mask =
            _bzhi_u32(~static_cast<std::uint32_t>(_mm256_movemask_epi8(
                          _mm256_cmpeq_epi8(candidates, _mm256_setzero_si256()))),
                      static_cast<unsigned>(positions));
        return mask == 0 ? 0 : CheckRound(m, mask, name);
    }

    // One search for each depth and for patterns with or without high bytes, so that a round
    // does only the look-ups the patterns need.
    template <std::size_t... Depth>
    static Search For(const Matcher& m, bool wide, std::index_sequence<Depth...>)
    {
        static constexpr Search kNarrow[2][sizeof...(Depth)] = {{&Match16<Depth + 1, false>...},
                                                                {&Match16<Depth + 1, true>...}};
        static constexpr Search kWide[2][sizeof...(Depth)] = {{&Match32<Depth + 1, false>...},
                                                              {&Match32<Depth + 1, true>...}};
        if (m.m_entries.empty())
            return &MatchNone;
        return (wide ? kWide : kNarrow)[m.m_highBytes ? 1 : 0][m.m_depth - 1];
    }
    static Search For(const Matcher& m, bool wide)
    {
        return For(m, wide, std::make_index_sequence<kFilterDepth>());
    }
};

#endif

bool TypeNameMatcher::SetPaddedSearch(PaddedSearch search)
{
    Search chosen = search == PaddedSearch::Plain ? &MatchPlain : nullptr;
#if defined(RQ_NAME_FILTER)
    if (search == PaddedSearch::Filter16 && __builtin_cpu_supports("ssse3"))
        chosen = Filter::For(*this, false);
    else if (search == PaddedSearch::Filter32 && __builtin_cpu_supports("avx2") &&
             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"))
        chosen = Filter::For(*this, true);
#endif
    if (chosen == nullptr)
        return false;
    m_search = search;
    m_padded = chosen;
    return true;
}

} // namespace rq
