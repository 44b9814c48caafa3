// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/WebMercator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rq {
namespace {

struct TileCase
{
    const char* place;
    double lon;
    double lat;
    int zoom;
    TileNumber tile;
};

// Tile numbers as every XYZ server numbers them (x from longitude -180 eastwards, y from the
// northern cut-off southwards).
// clang-format off
const TileCase kTiles[] = {
    {"WholeWorld",        13.405,    52.52,     0, {0, 0, 0}},
    {"NullIsland",         0.0,       0.0,      1, {1, 1, 1}},
    {"Berlin",            13.405,    52.52,    10, {550, 335, 10}},
    {"BrandenburgGate",   13.37771496361961, 52.51628011262304, 17, {70406, 42987, 17}},
    {"GreenwichWestOf0",  -0.0014,   51.4778,  15, {16383, 10900, 15}},
    {"Sydney",           151.2093,  -33.8688,  12, {3768, 2457, 12}},
    {"Amsterdam",          4.89012,  52.37403, 14, {8414, 5384, 14}},
    {"RioDeJaneiro",     -43.1729,  -22.9068,   8, {97, 144, 8}},
    // Longitude +-180: the first and the last column, never one past the last.
    {"DateLineWest",    -180.0,      10.0,      4, {0, 7, 4}},
    {"DateLineEast",     180.0,      10.0,      4, {15, 7, 4}},
    {"BeyondEast",       190.0,      10.0,      4, {15, 7, 4}},
    // The poles lie beyond the cut-off: they fall into the first and the last row.
    {"NorthPole",          0.0,      90.0,      5, {16, 0, 5}},
    {"SouthPole",          0.0,     -90.0,      5, {16, 31, 5}},
    {"JustInsideNorth",    0.0,      85.05,    19, {262144, 19, 19}},
};
// clang-format on

TEST(WebMercator, KnownTileNumbers)
{
    for (const TileCase& c : kTiles) {
        SCOPED_TRACE(c.place);
        const TileNumber tile = TileOf(c.lon, c.lat, c.zoom);
        EXPECT_EQ(tile.x, c.tile.x);
        EXPECT_EQ(tile.y, c.tile.y);
        EXPECT_EQ(tile.zoom, c.tile.zoom);
    }
}

TEST(WebMercator, CutOffAndRoundTrip)
{
    // The square world ends at the cut-off latitude: y is 0 there and stays 0 beyond it.
    EXPECT_NEAR(ToWorld(0.0, kMercatorMaxLatitude).y, 0.0, 1e-12);
    EXPECT_NEAR(ToWorld(0.0, 89.9).y, 0.0, 1e-12);
    EXPECT_NEAR(ToWorld(0.0, -89.9).y, 1.0, 1e-12);
    EXPECT_EQ(ToWorld(-180.0, 0.0).x, 0.0);
    EXPECT_EQ(ToWorld(180.0, 0.0).x, 1.0);
    EXPECT_NEAR(ToLonLat({0.5, 0.0}).lat, kMercatorMaxLatitude, 1e-9);
    // Not a number is not allowed to reach a tile number.
    EXPECT_EQ(TileOf(std::nan(""), std::nan(""), 3), (TileNumber{4, 4, 3}));
    for (const TileCase& c : kTiles) {
        if (std::fabs(c.lat) >= kMercatorMaxLatitude || std::fabs(c.lon) > 180.0)
            continue;
        SCOPED_TRACE(c.place);
        const LonLat back = ToLonLat(ToWorld(c.lon, c.lat));
        EXPECT_NEAR(back.lon, c.lon, 1e-9);
        EXPECT_NEAR(back.lat, c.lat, 1e-9);
    }
}

TEST(WebMercator, ScaleAndViewport)
{
    // About 156 km per pixel at zoom 0 on the equator, half of it at 60 degrees.
    EXPECT_NEAR(MetresPerPixel(0.0, 0), 156543.03, 0.01);
    EXPECT_NEAR(MetresPerPixel(60.0, 0), 156543.03 / 2.0, 0.01);
    EXPECT_NEAR(MetresPerPixel(0.0, 10), 156543.03 / 1024.0, 0.001);

    MapViewport view;
    view.centre = {0.25, 0.75};
    view.zoom = 3;
    view.width = 800;
    view.height = 600;
    EXPECT_DOUBLE_EQ(view.PixelX(0.25), 400.0);
    EXPECT_DOUBLE_EQ(view.PixelY(0.75), 300.0);
    EXPECT_DOUBLE_EQ(view.PixelX(0.25 + 1.0 / 8.0), 400.0 + 256.0);
    const WorldPoint w = view.WorldAt(656.0, 44.0);
    EXPECT_DOUBLE_EQ(w.x, 0.375);
    EXPECT_DOUBLE_EQ(w.y, 0.625);
}

TEST(WebMercator, ZoomToFit)
{
    // A box of one tile at zoom 8 fits 256 pixels at zoom 8, not at 9.
    const double side = 1.0 / 256.0;
    EXPECT_EQ(ZoomToFit(0.5, 0.5, 0.5 + side, 0.5 + side, 300, 300, 10), 8);
    EXPECT_EQ(ZoomToFit(0.5, 0.5, 0.5 + side, 0.5 + side, 255, 600, 0), 7);
    // One point: the highest zoom.
    EXPECT_EQ(ZoomToFit(0.3, 0.3, 0.3, 0.3, 400, 400, 20), kMaxZoom);
    // The whole world in a small window: 0.
    EXPECT_EQ(ZoomToFit(0.0, 0.0, 1.0, 1.0, 100, 100, 0), 0);
}

} // namespace
} // namespace rq
