// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicateSearch.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace rq {
namespace {

struct Place
{
    double lon, lat;
};

// The place `metres` from (lon, lat) towards `bearing`, on the ellipsoid.
Place PlaceFrom(Place from, double bearing, double metres)
{
    Place to{};
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, bearing, metres, to.lat, to.lon);
    return to;
}

DuplicateCamera Camera(Place p, int type = 1, bool speed = true, CameraDirection d = {})
{
    return DuplicateCamera::At(p.lon, p.lat, type, speed, d);
}

// The rule applied plainly: every camera against every camera kept before it.
DuplicateFindings AllPairs(const std::vector<DuplicateCamera>& cameras, const DuplicateOptions& o)
{
    std::vector<std::uint32_t> order;
    for (int rank = 0; rank < 4; ++rank)
        for (std::uint32_t i = 0; i < cameras.size(); ++i)
            if (KeepRank(cameras[i].dirType != 0, cameras[i].hasSpeed != 0) == rank)
                order.push_back(i);
    std::vector<bool> kept(cameras.size());
    DuplicateFindings findings;
    findings.cameras = cameras.size();
    for (const std::uint32_t i : order) {
        const DuplicateCamera& c = cameras[i];
        double best = std::numeric_limits<double>::infinity();
        std::uint32_t bestId = 0;
        // In the keep order, so that of two as near the one kept first wins.
        for (const std::uint32_t j : order) {
            const DuplicateCamera& k = cameras[j];
            if (!kept[j] || k.type != c.type ||
                !DirectionsAgree(c.Direction(), k.Direction(), o.angle))
                continue;
            const double m = EllipsoidDistance(c.Lon(), c.Lat(), k.Lon(), k.Lat());
            if (m <= o.radius && m < best) {
                best = m;
                bestId = j;
            }
        }
        if (std::isfinite(best))
            findings.duplicates.push_back({i, bestId, static_cast<float>(best)});
        else
            kept[i] = true;
    }
    std::sort(findings.duplicates.begin(), findings.duplicates.end(),
              [](const DuplicateOf& a, const DuplicateOf& b) { return a.camera < b.camera; });
    return findings;
}

void ExpectSameFindings(const DuplicateFindings& a, const DuplicateFindings& b)
{
    ASSERT_EQ(a.duplicates.size(), b.duplicates.size());
    for (std::size_t i = 0; i < a.duplicates.size(); ++i) {
        SCOPED_TRACE("duplicate " + std::to_string(i));
        EXPECT_EQ(a.duplicates[i].camera, b.duplicates[i].camera);
        EXPECT_EQ(a.duplicates[i].kept, b.duplicates[i].kept);
        EXPECT_FLOAT_EQ(a.duplicates[i].metres, b.duplicates[i].metres);
    }
}

struct PairRow
{
    const char* what;
    Place first;
    double bearing, metres;
    CameraDirection a, b;
    int typeB;
    bool duplicate;
};

TEST(DuplicateSearchTest, PairsByDistanceDirectionTypeAndPlace)
{
    const Place berlin{13.4, 52.5};
    const CameraDirection all{};
    const CameraDirection north{1, 0.0f};
    // clang-format off
    const PairRow rows[] = {
        {"5 m",                      berlin, 45.0, 5.0, all, all, 1, true},
        {"20 m",                     berlin, 45.0, 20.0, all, all, 1, true},
        {"29 m",                     berlin, 45.0, 29.0, all, all, 1, true},
        {"31 m",                     berlin, 45.0, 31.0, all, all, 1, false},
        {"50 m",                     berlin, 45.0, 50.0, all, all, 1, false},
        {"10 degrees apart",         berlin, 90.0, 8.0, {1, 80.0f}, {1, 90.0f}, 1, true},
        {"90 degrees apart",         berlin, 90.0, 8.0, {1, 0.0f}, {1, 90.0f}, 1, false},
        {"180 degrees apart",        berlin, 90.0, 8.0, {1, 0.0f}, {1, 180.0f}, 1, false},
        {"across north",             berlin, 90.0, 8.0, {1, 350.0f}, {1, 5.0f}, 1, true},
        {"both ways",                berlin, 90.0, 8.0, {2, 90.0f}, {1, 265.0f}, 1, true},
        {"one without direction",    berlin, 90.0, 8.0, north, all, 1, true},
        {"fixed and red light",      berlin, 90.0, 8.0, all, all, 3, false},
        {"across the equator",       {10.0, 0.00005}, 180.0, 12.0, all, all, 1, true},
        {"across the antimeridian",  {179.99995, -17.0}, 90.0, 12.0, all, all, 1, true},
        {"across the antimeridian, far", {179.99995, -17.0}, 90.0, 35.0, all, all, 1, false},
        {"either side of a 0.001 degree line", {10.0009995, 48.0}, 90.0, 1.0, all, all, 1, true},
        {"70 degrees north, east-west", {25.0, 70.0}, 90.0, 29.0, all, all, 1, true},
        {"70 degrees north, 31 m",   {25.0, 70.0}, 90.0, 31.0, all, all, 1, false},
        {"near the north pole",      {0.0, 89.99995}, 0.0, 20.0, all, all, 1, true},
        {"over the south pole",      {45.0, -89.99990}, 180.0, 25.0, all, all, 1, true},
    };
    // clang-format on
    for (const PairRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Place second = PlaceFrom(row.first, row.bearing, row.metres);
        const std::vector<DuplicateCamera> cameras{Camera(row.first, 1, true, row.a),
                                                   Camera(second, row.typeB, true, row.b)};
        const DuplicateFindings f = FindDuplicates(cameras, DuplicateOptions{});
        ASSERT_EQ(f.duplicates.size(), row.duplicate ? 1u : 0u);
        if (row.duplicate) {
            EXPECT_NEAR(f.duplicates[0].metres, row.metres, 0.05);
        }
    }
}

TEST(DuplicateSearchTest, ALineEveryTwentyMetresKeepsEverySecondCamera)
{
    std::vector<DuplicateCamera> cameras;
    for (int i = 0; i < 9; ++i)
        cameras.push_back(Camera(PlaceFrom({4.9, 52.37}, 60.0, 20.0 * i)));
    const DuplicateFindings f = FindDuplicates(cameras, DuplicateOptions{});
    ASSERT_EQ(f.duplicates.size(), 4u);
    for (std::size_t d = 0; d < 4; ++d) {
        EXPECT_EQ(f.duplicates[d].camera, 2 * d + 1);
        // Of its two kept neighbours at 20 m, the earlier.
        EXPECT_EQ(f.duplicates[d].kept, 2 * d);
    }
    const std::vector<DuplicateGroup> groups = GroupDuplicates(f);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].kept, 0u);
    EXPECT_EQ(groups[3].kept, 6u);
}

TEST(DuplicateSearchTest, TheBetterKnownCameraStays)
{
    const Place a{2.35, 48.85};
    const Place b = PlaceFrom(a, 10.0, 8.0);
    struct Row
    {
        const char* what;
        DuplicateCamera first, second;
        std::uint32_t kept;
    };
    const CameraDirection east{1, 90.0f};
    // clang-format off
    const Row rows[] = {
        {"direction and speed over neither", Camera(a, 1, false), Camera(b, 1, true, east), 1},
        {"direction over speed",             Camera(a, 1, true), Camera(b, 1, false, east), 1},
        {"speed over none",                  Camera(a, 1, false), Camera(b, 1, true), 1},
        {"equal: the first in order",        Camera(a, 1, true, east), Camera(b, 1, true, east), 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DuplicateFindings f = FindDuplicates({row.first, row.second}, DuplicateOptions{});
        ASSERT_EQ(f.duplicates.size(), 1u);
        EXPECT_EQ(f.duplicates[0].kept, row.kept);
        EXPECT_EQ(f.duplicates[0].camera, 1 - row.kept);
    }
}

TEST(DuplicateSearchTest, DuplicateCountsAgainstTheNearestKeptCamera)
{
    const Place a{-0.12, 51.5};
    const Place b = PlaceFrom(a, 90.0, 50.0);
    const Place between = PlaceFrom(a, 90.0, 28.0); // 22 m from b
    const DuplicateFindings f =
        FindDuplicates({Camera(a), Camera(b), Camera(between)}, DuplicateOptions{});
    ASSERT_EQ(f.duplicates.size(), 1u);
    EXPECT_EQ(f.duplicates[0].camera, 2u);
    EXPECT_EQ(f.duplicates[0].kept, 1u);
}

// A pair 29 m apart and one 31 m apart slid in steps of a few metres in every direction, so
// that they cross every kind of cell edge (in x, y and z) of the grid, at places all over the
// world: each near pair is found, no far pair.
TEST(DuplicateSearchTest, PairsAreFoundAcrossEveryCellEdge)
{
    const Place starts[] = {{0.0, 0.0},     {179.9999, 0.0},    {-179.9999, 45.0},
                            {90.0, 0.0},    {13.0, 52.0},       {25.0, 70.0},
                            {0.0, 89.9995}, {-120.0, -89.9995}, {45.0, 35.26}};
    for (const Place& start : starts) {
        for (double heading = 0.0; heading < 360.0; heading += 45.0) {
            std::vector<DuplicateCamera> cameras;
            for (int step = 0; step < 40; ++step) {
                const Place p = PlaceFrom(start, heading, 3.0 * step);
                const Place near = PlaceFrom(p, heading + 70.0, 29.0);
                cameras.push_back(Camera(p, 1 + step % 5));
                cameras.push_back(Camera(near, 1 + step % 5));
            }
            SCOPED_TRACE(std::to_string(start.lon) + " " + std::to_string(start.lat) + " " +
                         std::to_string(heading));
            const DuplicateFindings f = FindDuplicates(cameras, DuplicateOptions{});
            ExpectSameFindings(f, AllPairs(cameras, DuplicateOptions{}));
        }
    }
    for (const Place& start : starts) {
        for (double heading = 0.0; heading < 360.0; heading += 45.0) {
            SCOPED_TRACE(std::to_string(start.lon) + " " + std::to_string(start.lat) + " " +
                         std::to_string(heading));
            for (int step = 0; step < 40; ++step) {
                const Place p = PlaceFrom(start, heading, 3.0 * step);
                const DuplicateFindings near = FindDuplicates(
                    {Camera(p), Camera(PlaceFrom(p, heading + 70.0, 29.0))}, DuplicateOptions{});
                const DuplicateFindings far = FindDuplicates(
                    {Camera(p), Camera(PlaceFrom(p, heading + 70.0, 31.0))}, DuplicateOptions{});
                ASSERT_EQ(near.duplicates.size(), 1u) << step;
                ASSERT_EQ(far.duplicates.size(), 0u) << step;
            }
        }
    }
}

// Clusters of cameras of mixed types, speeds and directions, over the poles and the
// antimeridian among other places, for several radii and angles: the grid finds what the
// rule applied to every pair finds.
TEST(DuplicateSearchTest, TheGridFindsWhatEveryPairFinds)
{
    std::mt19937 random(24);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Place centres[] = {{179.9999, 10.0}, {0.0, 90.0},   {0.0, -90.0}, {0.0, 0.0},
                             {8.5, 47.4},      {-70.0, 70.0}, {30.0, -33.0}};
    std::vector<DuplicateCamera> cameras;
    for (const Place& centre : centres) {
        for (int i = 0; i < 100; ++i) {
            const Place p = PlaceFrom(centre, 360.0 * unit(random), 200.0 * unit(random));
            const int dirType = static_cast<int>(unit(random) * 3.0);
            const CameraDirection d =
                dirType == 0
                    ? CameraDirection{}
                    : CameraDirection{static_cast<std::uint8_t>(dirType),
                                      static_cast<float>(std::floor(360.0 * unit(random)))};
            cameras.push_back(
                Camera(p, 1 + static_cast<int>(unit(random) * 2.0), unit(random) < 0.5, d));
            // Now and then the same camera again, a little off.
            if (i % 7 == 0) {
                DuplicateCamera again = cameras.back();
                const Place q = PlaceFrom(p, 360.0 * unit(random), 0.4);
                again.lonE7 = DuplicateCamera::At(q.lon, q.lat, 1, false).lonE7;
                again.latE7 = DuplicateCamera::At(q.lon, q.lat, 1, false).latE7;
                cameras.push_back(again);
            }
        }
    }
    for (const DuplicateOptions options :
         {DuplicateOptions{}, DuplicateOptions{5.0, 10.0}, DuplicateOptions{60.0, 90.0},
          DuplicateOptions{0.5, 0.0}}) {
        SCOPED_TRACE(std::to_string(options.radius) + " m, " + std::to_string(options.angle));
        const DuplicateFindings f = FindDuplicates(cameras, options);
        EXPECT_FALSE(f.duplicates.empty());
        ExpectSameFindings(f, AllPairs(cameras, options));
    }
}

// The second pass in bands on several threads: clusters spread from west to east, and chains
// of cameras every 20 m (north to south and west to east) that no band may cut, since every
// second camera of a chain stays only when the chain is taken whole. Any number of threads
// finds what every pair finds.
TEST(DuplicateSearchTest, BandsOnThreadsFindWhatEveryPairFinds)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<DuplicateCamera> cameras;
    for (int cluster = 0; cluster < 24; ++cluster) {
        const Place centre{-5.0 + 1.5 * cluster, 40.0 + 0.7 * cluster};
        for (int i = 0; i < 12; ++i) {
            const Place p = PlaceFrom(centre, 360.0 * unit(random), 40.0 * unit(random));
            cameras.push_back(
                Camera(p, 1 + i % 2, i % 3 != 0,
                       i % 2 == 0 ? CameraDirection{}
                                  : CameraDirection{1, static_cast<float>(360.0 * unit(random))}));
        }
    }
    for (const double bearing : {0.0, 90.0})
        for (int i = 0; i < 120; ++i)
            cameras.push_back(Camera(PlaceFrom({12.0, 48.0}, bearing, 20.0 * i)));
    const DuplicateOptions options;
    const DuplicateFindings expected = AllPairs(cameras, options);
    for (const unsigned threads : {1u, 2u, 3u, 8u, 40u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ExpectSameFindings(FindDuplicates(cameras, options, {}, {}, threads), expected);
    }
}

// Crowded cells: piles of cameras a few metres across, with as many directions as there are
// cameras or a handful, so that the kept cameras of one cell and type are many and indexed by
// direction. The search still finds what every pair finds.
TEST(DuplicateSearchTest, CrowdedCellsFindWhatEveryPairFinds)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<DuplicateCamera> cameras;
    for (const Place centre : {Place{6.9, 50.9}, Place{179.99999, 0.0}, Place{0.0, 89.99999}}) {
        for (int i = 0; i < 400; ++i) {
            const Place p = PlaceFrom(centre, 360.0 * unit(random), 6.0 * unit(random));
            const int dirType = i % 4 == 0 ? 0 : 1 + i % 2;
            const float degrees = i % 3 == 0 ? static_cast<float>(45 * (i % 8))
                                             : static_cast<float>(360.0 * unit(random));
            cameras.push_back(Camera(
                p, 1 + i % 2, i % 5 != 0,
                dirType == 0 ? CameraDirection{}
                             : CameraDirection{static_cast<std::uint8_t>(dirType), degrees}));
        }
    }
    for (const DuplicateOptions options :
         {DuplicateOptions{10.0, 0.0}, DuplicateOptions{10.0, 2.0}, DuplicateOptions{3.0, 30.0},
          DuplicateOptions{10.0, 170.0}}) {
        SCOPED_TRACE(std::to_string(options.radius) + " m, " + std::to_string(options.angle));
        ExpectSameFindings(FindDuplicates(cameras, options), AllPairs(cameras, options));
    }
}

// A hundred thousand cameras at one spot: one pass settles them, whether they are all the
// same camera or, with an angle of 0, told apart only by their directions.
TEST(DuplicateSearchTest, AHundredThousandCamerasAtOneSpot)
{
    constexpr std::uint32_t kCount = 100000;
    const Place spot{11.58, 48.14};
    {
        SCOPED_TRACE("the same camera");
        const std::vector<DuplicateCamera> cameras(kCount, Camera(spot));
        const DuplicateFindings f = FindDuplicates(cameras, DuplicateOptions{});
        ASSERT_EQ(f.duplicates.size(), kCount - 1);
        for (std::uint32_t d = 0; d < kCount - 1; ++d) {
            ASSERT_EQ(f.duplicates[d].camera, d + 1);
            ASSERT_EQ(f.duplicates[d].kept, 0u);
            ASSERT_EQ(f.duplicates[d].metres, 0.0f);
        }
    }
    {
        SCOPED_TRACE("angle 0, every second camera with a direction of its own");
        std::vector<DuplicateCamera> cameras;
        for (std::uint32_t i = 0; i < kCount; ++i)
            cameras.push_back(
                Camera(spot, 1, true,
                       i % 2 == 0 ? CameraDirection{1, static_cast<float>(360.0 * i / kCount)}
                                  : CameraDirection{}));
        const DuplicateFindings f = FindDuplicates(cameras, DuplicateOptions{30.0, 0.0});
        // The ones with a direction differ from each other: all kept. Each without one is a
        // duplicate of the first camera kept.
        ASSERT_EQ(f.duplicates.size(), kCount / 2);
        for (const DuplicateOf& d : f.duplicates) {
            ASSERT_EQ(d.camera % 2, 1u);
            ASSERT_EQ(d.kept, 0u);
        }
    }
}

// Cameras without a direction among many kept ones that an angle of 0 tells apart: each is
// a duplicate of the nearest, found by the places of the pile, not by asking every camera of
// it. Kept cameras share places (the first kept of a place wins) and stand in mirror pairs
// along a parallel (two as near: the one kept first wins), checked against every pair.
TEST(DuplicateSearchTest, CamerasWithoutDirectionAmongManyKeptOnes)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Place centre{8.5, 47.4};
    std::vector<DuplicateCamera> cameras;
    for (int i = 0; i < 200; ++i) {
        const CameraDirection d{1, static_cast<float>(360.0 * unit(random))};
        const double offset = 1e-5 * (i % 40 - 20);
        cameras.push_back(Camera(i % 3 == 0 ? Place{centre.lon + offset, centre.lat}
                                 : i % 3 == 1
                                     ? Place{centre.lon - offset, centre.lat}
                                     : PlaceFrom(centre, 360.0 * unit(random), 12.0 * unit(random)),
                                 1, i % 2 == 0, d));
    }
    for (int i = 0; i < 200; ++i)
        cameras.push_back(Camera(
            i % 4 == 0 ? centre : PlaceFrom(centre, 360.0 * unit(random), 25.0 * unit(random)), 1,
            i % 2 == 0));
    for (const DuplicateOptions options :
         {DuplicateOptions{30.0, 0.0}, DuplicateOptions{8.0, 0.0}}) {
        SCOPED_TRACE(options.radius);
        ExpectSameFindings(FindDuplicates(cameras, options), AllPairs(cameras, options));
    }

    // As many again as there are kept cameras in a pile some 15 m across: each of them settled
    // by a short search (asked of all 20,000 it would take seconds).
    constexpr int kCount = 20000;
    std::vector<DuplicateCamera> pile;
    for (int i = 0; i < 2 * kCount; ++i)
        pile.push_back(
            Camera({centre.lon + 1.5e-4 * unit(random), centre.lat + 1e-4 * unit(random)}, 1, true,
                   i < kCount ? CameraDirection{1, static_cast<float>(360.0 * i / kCount)}
                              : CameraDirection{}));
    const DuplicateFindings f = FindDuplicates(pile, DuplicateOptions{30.0, 0.0});
    ASSERT_EQ(f.duplicates.size(), static_cast<std::size_t>(kCount));
    for (int k = 0; k < kCount; k += kCount / 10) {
        const DuplicateOf& d = f.duplicates[static_cast<std::size_t>(k)];
        ASSERT_EQ(d.camera, static_cast<std::uint32_t>(kCount + k));
        const DuplicateCamera& c = pile[d.camera];
        double nearest = std::numeric_limits<double>::infinity();
        std::uint32_t nearestId = 0;
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(kCount); ++j) {
            const double m = EllipsoidDistance(c.Lon(), c.Lat(), pile[j].Lon(), pile[j].Lat());
            if (m < nearest) {
                nearest = m;
                nearestId = j;
            }
        }
        EXPECT_EQ(d.kept, nearestId);
        EXPECT_FLOAT_EQ(d.metres, static_cast<float>(nearest));
    }
}

TEST(DuplicateSearchTest, AStopAskedEndsTheSearchMarked)
{
    std::vector<DuplicateCamera> cameras(1000, Camera({1.0, 50.0}));
    std::stop_source stop;
    stop.request_stop();
    const DuplicateFindings f = FindDuplicates(cameras, DuplicateOptions{}, stop.get_token());
    EXPECT_TRUE(f.stopped);
    EXPECT_TRUE(f.duplicates.empty());
}

TEST(DuplicateSearchTest, ProgressRunsToTheEnd)
{
    std::vector<DuplicateCamera> cameras(10, Camera({1.0, 50.0}));
    std::size_t last = 0, total = 0;
    const DuplicateFindings f =
        FindDuplicates(cameras, DuplicateOptions{}, {}, [&](std::size_t done, std::size_t all) {
            last = done;
            total = all;
        });
    EXPECT_EQ(f.duplicates.size(), 9u);
    EXPECT_EQ(last, 10u);
    EXPECT_EQ(total, 10u);
}

} // namespace
} // namespace rq
