// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/Rounding.h"

namespace rq {

// Window positions and sizes are given in twips, 1/1440 inch: 15 twips to a pixel at 96 dots
// per inch.
constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(int twips)
{
    return RoundHalfEven(double(twips) / kTwipsPerPixel);
}

} // namespace rq
