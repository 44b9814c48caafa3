// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicateRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace rq {
namespace {

// These tests pin the rule that decides whether two cameras count as one: which way a camera
// looks, whether two directions agree, how far apart two places are, which limits are usable and
// which camera is kept first. Table tests walk rows of inputs and trace each row, so a failure
// names its case. The cases share no state and can run in any order.
TEST(DuplicateRuleTest, DirectionOfTheRecordFields)
{
    struct Row
    {
        std::string_view dirType, direction;
        int expectedType;
        // Within 0 up to but not including 360: 370 becomes 10, -10 becomes 350 and 360 becomes 0.
        // Rows that fall back to every direction expect 0 here too.
        float expectedDegrees;
    };
    // clang-format off
    const Row rows[] = {
        {"0", "0", 0, 0.0f},
        {"1", "90", 1, 90.0f},
        {" 1 ", " 45.5 ", 1, 45.5f},
        {"2", "370", 2, 10.0f},   // counted round the circle
        {"1", "-10", 1, 350.0f},
        {"1", "360", 1, 0.0f},
        {"3", "90", 0, 0.0f},     // an unknown DirType watches every direction
        {"1", "", 0, 0.0f},       // a direction that is no number: likewise
        {"1", "east", 0, 0.0f},
        {"\"1\"", "90", 0, 0.0f}, // a quoted field is no number
        {"1", "1e99", 0, 0.0f},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.dirType) + "," + std::string(row.direction));
        const CameraDirection d = DirectionOf(row.dirType, row.direction);
        EXPECT_EQ(d.dirType, row.expectedType);
        EXPECT_FLOAT_EQ(d.degrees, row.expectedDegrees);
    }
}

TEST(DuplicateRuleTest, DirectionsAgreeByTheAngle)
{
    struct Row
    {
        const char* what;
        CameraDirection a, b;
        bool agree;
    };
    // With dirType 0 the degrees don't count: 0 and 200 lie 160 degrees apart round the circle,
    // yet the first row agrees.
    const CameraDirection all{0, 0.0f};
    // clang-format off
    const Row rows[] = {
        {"all directions and one",         all,       {1, 200.0f}, true},
        {"10 degrees apart",               {1, 80.0f}, {1, 90.0f}, true},
        {"exactly the angle",              {1, 60.0f}, {1, 90.0f}, true},
        {"31 degrees apart",               {1, 59.0f}, {1, 90.0f}, false},
        {"90 degrees apart",               {1, 0.0f},  {1, 90.0f}, false},
        {"opposite carriageways",          {1, 10.0f}, {1, 190.0f}, false},
        {"across north",                   {1, 350.0f}, {1, 5.0f}, true},
        {"both ways and the reverse",      {2, 10.0f}, {1, 185.0f}, true},
        {"both ways and the same",         {2, 10.0f}, {1, 20.0f}, true},
        {"both ways and across",           {2, 10.0f}, {1, 100.0f}, false},
        {"two both ways, reversed",        {2, 0.0f},  {2, 175.0f}, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The limit is inclusive and measured the short way round: 350 and 5 differ by 15, not
        // 345. A dirType of 2 also matches its reverse, so 10 stands for 190 as well, 5 away from
        // 185.
        EXPECT_EQ(DirectionsAgree(row.a, row.b, 30.0), row.agree);
        EXPECT_EQ(DirectionsAgree(row.b, row.a, 30.0), row.agree);
    }
}

TEST(DuplicateRuleTest, EllipsoidDistanceAgreesWithKnownFigures)
{
    // One degree of latitude at the equator and at the pole (WGS84 meridian arcs), and one
    // across the antimeridian.
    EXPECT_NEAR(EllipsoidDistance(0.0, 0.0, 0.0, 1.0), 110574.4, 0.5);
    EXPECT_NEAR(EllipsoidDistance(0.0, 89.0, 0.0, 90.0), 111693.9, 0.5);
    // Longitude comes before latitude. The places are 0.001 degrees apart, though plain
    // subtraction of the longitudes gives 359.999.
    EXPECT_NEAR(EllipsoidDistance(179.9995, 0.0, -179.9995, 0.0), 111.32, 0.01);
}

TEST(DuplicateRuleTest, UsableRadiusAndAngle)
{
    EXPECT_TRUE(IsUsableRadius(30.0));
    EXPECT_TRUE(IsUsableRadius(10000.0));
    EXPECT_FALSE(IsUsableRadius(0.0));
    EXPECT_FALSE(IsUsableRadius(-5.0));
    EXPECT_FALSE(IsUsableRadius(10001.0));
    // Every comparison with NaN is false, so a check that only rejects values outside the range
    // would let it through.
    EXPECT_FALSE(IsUsableRadius(std::nan("")));
    EXPECT_TRUE(IsUsableAngle(0.0));
    EXPECT_TRUE(IsUsableAngle(180.0));
    EXPECT_FALSE(IsUsableAngle(-1.0));
    EXPECT_FALSE(IsUsableAngle(181.0));
    EXPECT_FALSE(IsUsableAngle(INFINITY));
}

TEST(DuplicateRuleTest, SpeedAndKeepRank)
{
    EXPECT_TRUE(HasSpeed("50"));
    EXPECT_TRUE(HasSpeed("7.5"));
    EXPECT_FALSE(HasSpeed("0"));
    EXPECT_FALSE(HasSpeed(""));
    EXPECT_FALSE(HasSpeed("-30"));
    // The lower rank is kept first. Arguments are direction, then speed; the three comparisons
    // chain into one strict order in which a direction outweighs a speed.
    EXPECT_LT(KeepRank(true, true), KeepRank(true, false));
    EXPECT_LT(KeepRank(true, false), KeepRank(false, true));
    EXPECT_LT(KeepRank(false, true), KeepRank(false, false));
}

} // namespace
} // namespace rq
