#pragma once

#include "settings/cSettingsClass.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// True when some pattern, blanks trimmed, occurs in the name, letter case ignored. An empty
// pattern matches nothing (a stray comma in the settings file must not give every camera
// that type), and so does an empty list.
bool NameMatchesPatterns(std::string_view name, const ItemList& patterns);

// True when x and y each hold a "." and are whole numbers (sign, digits, "." as decimal point,
// optional exponent, nothing else), |x| <= 180, |y| <= 90 and y is not 0.
bool AreCoordinatesValid(std::string_view x, std::string_view y);

// True when x and y both contain the text "0.0" somewhere (so 10.05 does too).
bool AreZeroCoordinates(std::string_view x, std::string_view y);

// The type search patterns of the five camera types, prepared once per export so that each
// camera name is scanned once: Match gives the lowest type k whose patterns match the name
// (NameMatchesPatterns), or 0 when none does.
class TypeNameMatcher
{
public:
    explicit TypeNameMatcher(const PatternSlots& typeSearchPatterns);

    int Match(std::string_view name) const;
    // Match for a name followed by at least kMatchPadding readable bytes (a view into
    // TextReader's buffer): where the processor allows, 16 or 32 positions of the name are
    // tested at once for the first bytes of every pattern, and only the positions that pass
    // are compared.
    static constexpr std::size_t kMatchPadding = 48;
    // Inline so that the export calls the widest search straight away, once per camera.
    int MatchPadded(std::string_view name) const
    {
        return m_search == PaddedSearch::Filter32 ? MatchFiltered32(name) : MatchPaddedNarrow(name);
    }

    // The search MatchPadded uses: the widest the processor has. Tests pick each one in turn
    // (SetPaddedSearch refuses one the processor lacks).
    enum class PaddedSearch { Plain, Filter16, Filter32 };
    PaddedSearch GetPaddedSearch() const { return m_search; }
    bool SetPaddedSearch(PaddedSearch search);

private:
    struct Pattern
    {
        std::string lowered;
        int type = 0;
        std::uint32_t key = 0; // Key of its first four bytes, for patterns that long.
    };

    static std::uint32_t KeyOf(const char* fourBytes);
    static std::uint32_t Slot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 16; }
    // Two bytes folded into 12 bits; bytes that fold together only shorten a skip.
    static std::size_t PairIndex(char a, char b)
    {
        return ((static_cast<unsigned char>(a) | 0x20u) & 0x3Fu) << 6 |
               ((static_cast<unsigned char>(b) | 0x20u) & 0x3Fu);
    }
    bool MatchesAt(const Pattern& pattern, std::string_view name, std::size_t position) const;
    void PrepareFilter();
    int MatchFiltered(std::string_view name) const;
    int MatchFiltered32(std::string_view name) const;
    int MatchPaddedNarrow(std::string_view name) const;
    bool FilteredMatchesAt(std::size_t pattern, const char* text) const;
    bool CheckCandidates(const std::uint8_t* buckets, std::uint32_t mask, std::string_view name,
                         std::size_t base, int& best, unsigned& allowed) const;

    // Patterns of four or more bytes are found through a table of their first four bytes, so
    // that a position of a name costs one look-up unless a pattern may start there; the few
    // shorter ones are searched for one by one.
    std::vector<Pattern> m_long;
    std::vector<Pattern> m_short;
    std::vector<std::uint64_t> m_slots = std::vector<std::uint64_t>(65536 / 64);
    // Skipping through a name: with m the length of the shortest long pattern, the last two
    // bytes of an m-byte window tell how far no pattern can start (0: one may start here).
    std::size_t m_window = 0;
    std::vector<std::uint8_t> m_shift;

    // The filter: every pattern, sorted by type, in eight buckets of neighbouring patterns.
    // For the pattern's first kFilterDepth bytes (fewer when a pattern is shorter), two tables per
    // byte give the buckets whose pattern may have a byte with that low and that high half
    // there, in either letter case.
    PaddedSearch m_search = PaddedSearch::Plain;
    std::vector<Pattern> m_sorted;
    std::size_t m_shortest = 0;
    std::array<std::size_t, 9> m_bucketBegin{};
    std::array<int, 8> m_bucketType{};
    // The buckets holding a pattern of a type below t, for t = 0 (every bucket) to 6.
    std::array<unsigned, 7> m_bucketsBelow{};
    // Each sorted pattern's lowered bytes from m_patternStart[j] on, padded with zeros to a
    // multiple of 16, so that it is compared 16 bytes at a time.
    std::vector<std::size_t> m_patternStart;
    std::vector<char> m_patternBytes;
    // More bytes cost two table look-ups per 16 positions but let far fewer positions through
    // to the comparisons, which cost far more.
    static constexpr std::size_t kFilterDepth = 4;
    alignas(16) std::uint8_t m_lowHalf[kFilterDepth][16] = {};
    alignas(16) std::uint8_t m_highHalf[kFilterDepth][16] = {};
};

} // namespace rq
