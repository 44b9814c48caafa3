#include "export/CameraLineRules.h"

#include "core/NumberText.h"
#include "platform/AsciiText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace rq {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

enum class Limit { Within, Beyond, Undecided };

// Compares a plain decimal number (sign, digits, ".", digits; no exponent) with a whole-number
// limit by its digits alone, which is exact and cheap. Longer texts are left to the parser so
// that they are judged by the same value rounding as any other reading.
Limit CompareMagnitude(std::string_view text, std::string_view limit, bool& zero)
{
    if (text.size() > 20)
        return Limit::Undecided;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    const std::size_t intStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const std::string_view whole = text.substr(intStart, i - intStart);
    if (i < text.size() && text[i] != '.')
        return Limit::Undecided; // an exponent
    const std::size_t fracStart = i + 1;
    bool fractionZero = true;
    for (std::size_t j = fracStart; j < text.size(); ++j) {
        if (!IsDigit(text[j]))
            return Limit::Undecided;
        if (text[j] != '0')
            fractionZero = false;
    }
    zero = whole.empty() && fractionZero;
    if (whole.size() != limit.size())
        return whole.size() < limit.size() ? Limit::Within : Limit::Beyond;
    const int order = whole.compare(limit);
    if (order != 0)
        return order < 0 ? Limit::Within : Limit::Beyond;
    return fractionZero ? Limit::Within : Limit::Beyond;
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

bool WithinLimit(std::string_view text, std::string_view limit, double limitValue, bool& zero)
{
    const Limit quick = CompareMagnitude(text, limit, zero);
    if (quick != Limit::Undecided)
        return quick == Limit::Within;
    const double value = ParseWholeNumber(text);
    zero = value == 0.0;
    return std::fabs(value) <= limitValue;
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
    if (x.find('.') == std::string_view::npos || y.find('.') == std::string_view::npos)
        return false;
    if (!IsWholeNumberText(x) || !IsWholeNumberText(y))
        return false;
    bool xZero = false;
    bool yZero = false;
    return WithinLimit(x, "180", 180.0, xZero) && WithinLimit(y, "90", 90.0, yZero) && !yZero;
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
            if (!text.empty())
                m_patterns.push_back({ToLowerAscii(text), t});
        }
    }
    // Bucket the patterns by their first byte, keeping their order within a bucket.
    std::array<std::uint32_t, 256> counts{};
    for (const auto& p : m_patterns)
        ++counts[static_cast<unsigned char>(p.lowered.front())];
    for (std::size_t b = 0; b < 256; ++b)
        m_firstIndex[b + 1] = static_cast<std::uint32_t>(m_firstIndex[b] + counts[b]);
    m_byFirst.resize(m_patterns.size());
    std::array<std::uint32_t, 256> fill{};
    for (std::size_t i = 0; i < m_patterns.size(); ++i) {
        const auto b = static_cast<unsigned char>(m_patterns[i].lowered.front());
        m_byFirst[m_firstIndex[b] + fill[b]++] = static_cast<std::uint32_t>(i);
    }
}

int TypeNameMatcher::Match(std::string_view name) const
{
    if (m_patterns.empty())
        return 0;
    int best = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(AsciiLower(name[i]));
        for (std::uint32_t k = m_firstIndex[b]; k < m_firstIndex[b + 1]; ++k) {
            const Pattern& p = m_patterns[m_byFirst[k]];
            if ((best != 0 && p.type >= best) || p.lowered.size() > name.size() - i)
                continue;
            bool same = true;
            for (std::size_t j = 1; j < p.lowered.size(); ++j) {
                if (AsciiLower(name[i + j]) != p.lowered[j]) {
                    same = false;
                    break;
                }
            }
            if (same) {
                best = p.type;
                if (best == 1)
                    return best;
            }
        }
    }
    return best;
}

} // namespace rq
