// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicateRule.h"

#include "platform/AsciiText.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rq {

namespace {

// A number in its whole length; a leading "+" is allowed, as the export's number rule has it.
bool ReadNumber(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // Most fields are a few plain digits ("0", "90", "270"): read them without the general
    // parser, to the same value.
    if (text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int whole = 0;
        for (const char c : text)
            whole = whole * 10 + (c - '0');
        value = whole;
        return true;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

} // namespace

bool IsUsableRadius(double metres)
{
    return std::isfinite(metres) && metres >= DuplicateOptions::kLeastRadius &&
           metres <= DuplicateOptions::kMostRadius;
}

bool IsUsableAngle(double degrees)
{
    return std::isfinite(degrees) && degrees >= 0.0 && degrees <= 180.0;
}

CameraDirection DirectionOf(std::string_view dirType, std::string_view direction)
{
    double kind = 0.0;
    double degrees = 0.0;
    if (!ReadNumber(dirType, kind) || (kind != 1.0 && kind != 2.0) ||
        !ReadNumber(direction, degrees) || std::fabs(degrees) > 1e9)
        return {};
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0.0)
        degrees += 360.0;
    CameraDirection d;
    d.dirType = static_cast<std::uint8_t>(kind);
    d.degrees = static_cast<float>(degrees);
    if (d.degrees >= 360.0f)
        d.degrees = 0.0f;
    return d;
}

bool HasSpeed(std::string_view speedText)
{
    double speed = 0.0;
    return ReadNumber(speedText, speed) && speed > 0.0;
}

double BearingDifference(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

bool DirectionsAgree(const CameraDirection& a, const CameraDirection& b, double angle)
{
    if (a.dirType == 0 || b.dirType == 0)
        return true;
    // Rounding of the stored degrees must not turn an exact limit into a miss.
    const double limit = angle + 1e-4;
    if (BearingDifference(a.degrees, b.degrees) <= limit)
        return true;
    // One of them both ways: its reverse direction counts as well.
    if (a.dirType == 2 || b.dirType == 2)
        return BearingDifference(a.degrees + 180.0, b.degrees) <= limit;
    return false;
}

double EllipsoidDistance(double lon1, double lat1, double lon2, double lat2)
{
    double metres = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
    return metres;
}

} // namespace rq
