#pragma once

#include "settings/cSettingsClass.h"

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
};

} // namespace rq
