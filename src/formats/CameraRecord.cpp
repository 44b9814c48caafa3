// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/CameraRecord.h"

#include <cmath>

namespace rq {

// Takes the remainder before rounding, so -90 gives 270 and 359.6 rounds to 360, then becomes 0.
int NormalisedDirection(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    const int whole = static_cast<int>(std::lround(d));
    return whole >= 360 ? whole - 360 : whole;
}

} // namespace rq
