// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/CameraDirection.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks how DescribeDirection turns a camera's two direction texts into a kind and whole degrees.
// DirType is decisive: 0 ignores Direction, 1 and 2 need a usable number in it, and everything
// else in the table gives Other with both angles 0.
TEST(CameraDirection, DirTypeAndDirectionInWords)
{
    using Kind = CameraDirection::Kind;
    struct Row
    {
        const char* dirType;
        const char* direction;
        Kind kind;
        // Rounded and folded into 0 to 359: -90 gives 270, and 719.6 rounds to 720, which is 0 and
        // not 360.
        int degrees;
        // Set for BothWays only, half a turn on: 300 + 180 = 480, folded to 120.
        int opposite;
    };
    // clang-format off
    const Row rows[] = {
        {"0",    "0",     Kind::All,      0,   0},
        {"0",    "270",   Kind::All,      0,   0},   // every direction, whatever Direction says
        {" 0.0", "x",     Kind::All,      0,   0},
        {"1",    "180",   Kind::OneWay,   180, 0},
        {"1",    " 90 ",  Kind::OneWay,   90,  0},
        {"1",    "360",   Kind::OneWay,   0,   0},
        {"1",    "-90",   Kind::OneWay,   270, 0},
        {"1",    "45.6",  Kind::OneWay,   46,  0},
        {"1",    "719.6", Kind::OneWay,   0,   0},
        {"2",    "90",    Kind::BothWays, 90,  270},
        {"2",    "300",   Kind::BothWays, 300, 120},
        {"1",    "",      Kind::Other,    0,   0},
        {"1",    "north", Kind::Other,    0,   0},
        {"1",    "1e400", Kind::Other,    0,   0},
        {"3",    "90",    Kind::Other,    0,   0},
        {"",     "90",    Kind::Other,    0,   0},
        {"\"1\"", "90",   Kind::Other,    0,   0},   // quoted, as the export copies it
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.dirType) + " / " + row.direction);
        const CameraDirection d = DescribeDirection(row.dirType, row.direction);
        EXPECT_EQ(d.kind, row.kind);
        EXPECT_EQ(d.degrees, row.degrees);
        EXPECT_EQ(d.opposite, row.opposite);
    }
}

} // namespace
} // namespace rq
