#include "export/CameraLineRules.h"

#include "core/NumberText.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rq {

namespace {

enum class Limit { Within, Beyond, Undecided };

// One pass over the common form (optional sign, digits, one ".", digits): Within or Beyond
// the limit, or Beyond for text that cannot be a valid coordinate at all (no "." or not a
// number). Anything else, an exponent in particular, is Undecided and takes the full test.
// The limit is a whole number given by its digits.
Limit QuickCoordinate(std::string_view text, std::string_view limit, bool& zero)
{
    if (text.empty())
        return Limit::Beyond;
    if (text.size() > 20)
        return Limit::Undecided;
    const char* p = text.data();
    const char* const end = p + text.size();
    p += (*p == '+' || *p == '-');
    const char* const digits = p;
    while (p < end && *p == '0')
        ++p;
    const char* const whole = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10)
        ++p;
    const auto wholeLength = static_cast<std::size_t>(p - whole);
    const bool anyWholeDigit = p != digits;
    if (p == end || *p != '.')
        return (p != end && (*p | 0x20) == 'e') ? Limit::Undecided : Limit::Beyond;
    const char* const fraction = ++p;
    unsigned nonZero = 0;
    while (p < end) {
        const auto digit = static_cast<unsigned char>(*p - '0');
        if (digit >= 10)
            return (*p | 0x20) == 'e' ? Limit::Undecided : Limit::Beyond;
        nonZero |= digit;
        ++p;
    }
    if (!anyWholeDigit && p == fraction)
        return Limit::Beyond; // "." alone
    const bool fractionZero = nonZero == 0;
    zero = wholeLength == 0 && fractionZero;
    if (wholeLength != limit.size())
        return wholeLength < limit.size() ? Limit::Within : Limit::Beyond;
    for (std::size_t i = 0; i < wholeLength; ++i) {
        if (whole[i] != limit[i])
            return whole[i] < limit[i] ? Limit::Within : Limit::Beyond;
    }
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
    const Limit xLimit = QuickCoordinate(x, "180", xZero);
    const Limit yLimit = QuickCoordinate(y, "90", yZero);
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

} // namespace rq
