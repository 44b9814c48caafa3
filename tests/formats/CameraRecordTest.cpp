// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/CameraRecord.h"

#include <gtest/gtest.h>

#include <limits>

namespace rq {
namespace {

// Checks that directions become whole degrees from 0 to 359: 359.6 rounds to 360 and so gives 0,
// and NaN gives 0 too.
TEST(CameraRecord, DirectionsAreWholeDegreesBelow360)
{
    EXPECT_EQ(NormalisedDirection(0), 0);
    EXPECT_EQ(NormalisedDirection(359.6), 0);
    EXPECT_EQ(NormalisedDirection(-90), 270);
    EXPECT_EQ(NormalisedDirection(725.4), 5);
    EXPECT_EQ(NormalisedDirection(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace rq
