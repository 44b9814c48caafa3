// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OsmTagRules.h"

#include "formats/CameraRecord.h"
#include "platform/AsciiText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace rq {

namespace {

// Turns raw OSM tag values into numbers that fit a camera: a type, a speed in km/h, a facing in
// degrees and the travel direction opposite to it. The speed and facing rules trim the value first
// and share one strict number parser, so text they cannot read in full counts as no value. Nothing
// is stored between calls.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A plain decimal number and nothing else ("50", "22.5"); nothing for "50km", "", "-".
std::optional<double> PlainNumber(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    // The end check refuses trailing text: "1e2" stops at the "e" because the fixed format takes
    // no exponent. from_chars also accepts "inf" and "nan", hence the finite test.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

int EnforcementCameraType(std::string_view enforcement)
{
    bool speed = false;
    bool signals = false;
    bool average = false;
    std::size_t start = 0;
    // The <= lets an empty last part be looked at, so "" and "maxspeed;" both give 0.
    while (start <= enforcement.size()) {
        std::size_t end = enforcement.find(';', start);
        if (end == std::string_view::npos)
            end = enforcement.size();
        const std::string_view part = Trimmed(enforcement.substr(start, end - start));
        if (EqualsIgnoringCase(part, "maxspeed"))
            speed = true;
        else if (EqualsIgnoringCase(part, "traffic_signals"))
            signals = true;
        else if (EqualsIgnoringCase(part, "average_speed"))
            average = true;
        else
            return 0;
        start = end + 1;
    }
    if (average)
        return speed || signals ? 0 : 4;
    if (speed && signals)
        return 2;
    return signals ? 3 : 1;
}

int SpeedFromMaxspeed(std::string_view maxspeed)
{
    std::string_view value = Trimmed(maxspeed);
    double factor = 1.0;
    // "30 mph" leaves "30", and 30 × 1.609344 = 48.28 gives 48.
    if (value.size() > 3 && EqualsIgnoringCase(value.substr(value.size() - 3), "mph")) {
        factor = 1.609344;
        value = Trimmed(value.substr(0, value.size() - 3));
    }
    const std::optional<double> number = PlainNumber(value);
    // The range applies to the number as written, before the factor.
    if (!number || *number <= 0 || *number >= 1000)
        return 0;
    return static_cast<int>(std::lround(*number * factor));
}

std::optional<double> FacingFromDirectionTag(std::string_view direction)
{
    static constexpr std::array<std::string_view, 16> kPoints = {
        "N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
        "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    const std::string_view value = Trimmed(direction);
    for (std::size_t k = 0; k < kPoints.size(); ++k) {
        // The table runs clockwise from north, so the index gives the angle: "SSW" is entry 9, 9 ×
        // 22.5 = 202.5.
        if (EqualsIgnoringCase(value, kPoints[k]))
            return 22.5 * static_cast<double>(k);
    }
    const std::optional<double> number = PlainNumber(value);
    if (!number || *number < 0 || *number > 360)
        return std::nullopt;
    return *number;
}

int TravelDirectionOfFacing(double facing)
{
    return NormalisedDirection(facing + 180.0);
}

} // namespace rq
