// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace rq {

// The camera type an enforcement relation's `enforcement` value gives: maxspeed 1,
// traffic_signals 3, both in one value (either order) 2, average_speed 4; 0 for every other
// value (check, toll, maxweight, …: no speed camera).
int EnforcementCameraType(std::string_view enforcement);

// km/h from a `maxspeed` value: a number is km/h, "NN mph" is converted (× 1.609344,
// rounded); none, signals, variable, walk and anything unreadable give 0.
int SpeedFromMaxspeed(std::string_view maxspeed);

// The way a camera faces from a `direction` value in degrees ("90", "22.5") or in one of the
// 16 compass points ("N", "NNE", … "NNW"); nothing for forward, backward or anything else.
std::optional<double> FacingFromDirectionTag(std::string_view direction);

// The direction of travel a facing camera measures: the opposite way, 0 to 359.
int TravelDirectionOfFacing(double facing);

} // namespace rq
