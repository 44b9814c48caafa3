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

private:
    struct Pattern
    {
        std::string lowered;
        int type = 0;
    };

    std::vector<Pattern> m_patterns;
    // For every lower-cased byte, the patterns starting with it: m_firstIndex[b] to
    // m_firstIndex[b + 1] in m_byFirst.
    std::array<std::uint32_t, 257> m_firstIndex{};
    std::vector<std::uint32_t> m_byFirst;
};

} // namespace rq
