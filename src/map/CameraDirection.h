// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace rq {

// What a camera's DirType and Direction say, for words in the map's list: DirType 0 a camera
// for every direction, 1 one way (Direction, in degrees), 2 both ways (Direction and its
// opposite). Any other pair is shown as it stands (Other).
struct CameraDirection
{
    enum class Kind { All, OneWay, BothWays, Other };
    Kind kind = Kind::Other;
    int degrees = 0;  // 0 to 359, for OneWay and BothWays
    int opposite = 0; // degrees + 180, for BothWays
};

// Blanks around either text are ignored; a direction that is not a number makes Other.
CameraDirection DescribeDirection(std::string_view dirType, std::string_view direction);

} // namespace rq
