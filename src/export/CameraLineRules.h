// SPDX-License-Identifier: GPL-3.0-or-later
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
    // are compared. It reads at most 31 bytes past the name.
    static constexpr std::size_t kMatchPadding = 48;
    // Inline so that the export calls the chosen search straight away, once per camera.
    int MatchPadded(std::string_view name) const { return m_padded(*this, name); }

    // The search MatchPadded uses: the widest the processor has. Tests pick each one in turn
    // (SetPaddedSearch refuses one the processor lacks).
    enum class PaddedSearch { Plain, Filter16, Filter32 };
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

    // The filter. Every pattern sits in one of eight buckets; patterns that share their first
    // bytes share a bucket, so that a position that passes mostly has one pattern to compare.
    // For each of a pattern's first m_depth bytes, a table gives the buckets whose patterns
    // have a byte with that low half there (letters of either case have the same low half).
    // Text bytes differ in their low halves about as much as in the whole byte, so four to
    // six such look-ups per position let few positions through but cost little each.
    void PrepareFilter();
    // The filtered searches (in the source, built for the processor features they need).
    struct Filter;
    using Search = int (*)(const TypeNameMatcher&, std::string_view);
    static int MatchPlain(const TypeNameMatcher& matcher, std::string_view name)
    {
        return matcher.Match(name);
    }

    // The exact checks: a hash table of the patterns by key, open with linear probing, so
    // that a position's key leads to the patterns that may stand there. A key holds the first
    // bytes of a pattern (the shortest pattern's length, at most 8) with bit 5 set in each,
    // as a position's key is made: that folds letter case, and the other bytes it folds
    // together only cost a comparison. Patterns of one key are met lowest type first; a free
    // entry (key 0) ends a search, and the table runs on past its last slot rather than wrap.
    // A pattern's bytes are kChunk lowered bytes followed by kChunk case bits (0x20 on
    // letters), so that a text byte matches when (byte | case bits) equals the lowered byte;
    // bytes past its end are 0xFF in both, which every byte matches. The first chunk is held
    // in the entry, the others at m_compare[rest].
    static constexpr std::size_t kChunk = 16;
    struct KeyEntry
    {
        std::uint64_t key = 0;
        std::uint32_t size = 0;
        int type = 0;
        std::uint32_t rest = 0;
        std::uint8_t lowered[kChunk] = {};
        std::uint8_t cases[kChunk] = {};
    };
    std::size_t KeySlotOf(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> m_slotShift);
    }
    static constexpr int kNoType = 6;
    PaddedSearch m_search = PaddedSearch::Plain;
    Search m_padded = &MatchPlain;
    std::vector<KeyEntry> m_entries;
    std::vector<std::uint8_t> m_compare;
    unsigned m_slotShift = 63;
    std::uint64_t m_keyMask = 0;
    std::size_t m_shortest = 0;
    int m_lowestType = kNoType;
    // The buckets holding a pattern of a type below t, for t = 0 to kNoType.
    std::array<std::uint8_t, kNoType + 1> m_bucketsBelow{};
    static constexpr std::size_t kFilterDepth = 6;
    std::size_t m_depth = 0;
    // Whether a pattern has a byte of 0x80 or above within m_depth: without one, such a byte of
    // the name may go to the look-up unmasked, which gives it no bucket.
    bool m_highBytes = false;
    alignas(16) std::uint8_t m_lowHalf[kFilterDepth][16] = {};
};

} // namespace rq
