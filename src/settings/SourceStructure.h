// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace rq {

// The record layout of the camera files (Settings.ini's "SourceStructure="). The numbers are
// the setting's own; Unread (no readable Settings.ini) is treated like Basic everywhere.
enum class SourceStructure : std::int16_t {
    Unread = 0,
    Basic = 1,          // X, Y, Name
    DirTypeFirst = 2,   // X, Y, Name, DirType, Direction
    DirectionFirst = 3, // X, Y, Name, Direction, DirType
};

// Whether the five-field records of this layout carry DirType and Direction.
constexpr bool HasDirections(SourceStructure structure)
{
    return structure == SourceStructure::DirTypeFirst ||
           structure == SourceStructure::DirectionFirst;
}

// Whether Direction comes before DirType.
constexpr bool SwapsDirections(SourceStructure structure)
{
    return structure == SourceStructure::DirectionFirst;
}

} // namespace rq
