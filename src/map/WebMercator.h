// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace rq {

// Web Mercator as the usual XYZ tile servers use it. World coordinates run from 0 to 1: x
// west to east from longitude -180, y north to south from the cut-off latitude, where the
// square world ends (atan(sinh(pi)), about 85.0511 degrees).
inline constexpr double kMercatorMaxLatitude = 85.05112877980659;
inline constexpr int kTileSize = 256;
inline constexpr int kMaxZoom = 19;

struct WorldPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct LonLat
{
    double lon = 0.0;
    double lat = 0.0;
};

// Latitudes beyond the cut-off are taken at the cut-off, longitudes beyond +-180 at +-180.
WorldPoint ToWorld(double lon, double lat);
LonLat ToLonLat(WorldPoint world);

struct TileNumber
{
    int x = 0;
    int y = 0;
    int zoom = 0;
    bool operator==(const TileNumber&) const = default;
};

// The tile that holds the place at the zoom level (0 to kMaxZoom); longitude 180 and the
// cut-off latitudes fall into the last tile of their row or column.
TileNumber TileOf(double lon, double lat, int zoom);
TileNumber TileAt(WorldPoint world, int zoom);
// The tiles per row at the zoom level.
inline std::int64_t TileCount(int zoom)
{
    return std::int64_t{1} << zoom;
}

// The ground distance of one pixel at the latitude and zoom, in metres (tiles of kTileSize).
double MetresPerPixel(double lat, int zoom);

// A window onto the world: its centre, integer zoom and size in pixels.
struct MapViewport
{
    WorldPoint centre{0.5, 0.5};
    int zoom = 0;
    int width = 1;
    int height = 1;

    // Pixels per world unit.
    double Scale() const
    {
        return static_cast<double>(kTileSize) * static_cast<double>(TileCount(zoom));
    }
    double PixelX(double worldX) const { return (worldX - centre.x) * Scale() + width / 2.0; }
    double PixelY(double worldY) const { return (worldY - centre.y) * Scale() + height / 2.0; }
    WorldPoint WorldAt(double px, double py) const
    {
        return {centre.x + (px - width / 2.0) / Scale(), centre.y + (py - height / 2.0) / Scale()};
    }
};

// The highest zoom (at most kMaxZoom) at which the world box [x0, x1] x [y0, y1] fits into
// width x height pixels less a margin on each side; 0 when even the whole world does not.
int ZoomToFit(double x0, double y0, double x1, double y1, int width, int height, int margin);

} // namespace rq
