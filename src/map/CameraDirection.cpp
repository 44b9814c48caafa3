// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/CameraDirection.h"

#include "core/NumberText.h"
#include "platform/AsciiText.h"

#include <cmath>

namespace rq {

// The result starts as Other, and each early return but the one for DirType 0 leaves it so. "1"
// with "-90" gives OneWay at 270; "2" with "270" gives BothWays at 270 and 90.
CameraDirection DescribeDirection(std::string_view dirType, std::string_view direction)
{
    dirType = TrimBlanks(dirType);
    direction = TrimBlanks(direction);
    CameraDirection result;
    if (!IsWholeNumberText(dirType))
        return result;
    const double type = ReadLeadingNumber(dirType);
    // The direction is not looked at here, so even an empty one gives All.
    if (type == 0.0) {
        result.kind = CameraDirection::Kind::All;
        return result;
    }
    if ((type != 1.0 && type != 2.0) || !IsWholeNumberText(direction))
        return result;
    const double value = ReadLeadingNumber(direction);
    // An infinite value would make fmod return NaN, whose conversion to int is undefined.
    if (!std::isfinite(value))
        return result;
    double degrees = std::fmod(std::round(value), 360.0);
    // fmod keeps the sign of its first argument: -90 stays -90 and becomes 270 here.
    if (degrees < 0.0)
        degrees += 360.0;
    result.degrees = static_cast<int>(degrees) % 360;
    result.kind = type == 1.0 ? CameraDirection::Kind::OneWay : CameraDirection::Kind::BothWays;
    if (result.kind == CameraDirection::Kind::BothWays)
        result.opposite = (result.degrees + 180) % 360;
    return result;
}

} // namespace rq
