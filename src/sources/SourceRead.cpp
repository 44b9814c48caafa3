// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/SourceRead.h"

#include "platform/AsciiText.h"

#include <charconv>
#include <cmath>

namespace rq {

// Holds the checks on numbers from camera sources: coordinates must be finite and in range, and
// text must be a number from end to end. The whole-number parser builds on the decimal one, so
// both accept the same spelling.
bool AreSourceCoordinatesValid(double longitude, double latitude)
{
    return std::isfinite(longitude) && std::isfinite(latitude) && std::fabs(longitude) <= 180.0 &&
           std::fabs(latitude) <= 90.0 && latitude != 0.0;
}

std::optional<double> ParseSourceNumber(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    while (!t.empty() && (t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    // from_chars takes a minus sign but no plus.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseSourceWholeNumber(std::string_view text, int lowest, int highest)
{
    const std::optional<double> value = ParseSourceNumber(text);
    // The range is tested before rounding: with a highest of 7, 7.5 is refused instead of becoming
    // 8.
    if (!value || *value < lowest || *value > highest)
        return std::nullopt;
    return static_cast<int>(std::lround(*value));
}

} // namespace rq
