// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace rq {

// How near two cameras must be, and how far their directions of travel may differ, to be
// the same camera.
struct DuplicateOptions
{
    static constexpr double kDefaultRadius = 30.0; // metres
    static constexpr double kDefaultAngle = 30.0;  // degrees
    // Bounds of what a user may ask for; beyond them the neighbour search would grow too
    // coarse (or a radius would swallow a town).
    static constexpr double kMostRadius = 10000.0;
    static constexpr double kLeastRadius = 0.01;
    double radius = kDefaultRadius;
    double angle = kDefaultAngle;
};

// Whether a radius or an angle given by a user can be used (finite, within the bounds above;
// an angle from 0 to 180).
bool IsUsableRadius(double metres);
bool IsUsableAngle(double degrees);

// DirType as the record gives it: 0 all directions, 1 one direction of travel, 2 both ways.
// Anything else, or a direction that is not a number, counts as all directions.
struct CameraDirection
{
    std::uint8_t dirType = 0;
    float degrees = 0.0f; // [0, 360) for DirType 1 and 2
};

// The direction of a record's DirType and Direction fields (blanks around them allowed).
CameraDirection DirectionOf(std::string_view dirType, std::string_view direction);

// Whether the speed text of a record names a speed (a number greater than 0).
bool HasSpeed(std::string_view speedText);

// The difference of two bearings, counted across north: 0 to 180.
double BearingDifference(double a, double b);

// Whether two cameras' directions agree: DirType 0 agrees with any; two DirType 1 differ by
// at most `angle`; a DirType 2 agrees with a direction within `angle` of either of its two.
bool DirectionsAgree(const CameraDirection& a, const CameraDirection& b, double angle);

// The distance in metres on the WGS84 ellipsoid between two places (decimal degrees).
double EllipsoidDistance(double lon1, double lat1, double lon2, double lat2);

// The place of a camera in the order of what it tells: with a direction and a speed first (0),
// then a direction only (1), a speed only (2), neither (3).
constexpr int KeepRank(bool hasDirection, bool hasSpeed)
{
    return (hasDirection ? 0 : 2) + (hasSpeed ? 0 : 1);
}

} // namespace rq
