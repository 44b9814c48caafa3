// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rq {

namespace {
// Converts between longitude/latitude and a square world whose x and y run from 0 to 1, with y
// growing southwards, and derives tiles, ground scale and a fitting zoom from it. TileOf goes
// through ToWorld and then TileAt.
constexpr double kEarthCircumference = 40075016.685578488; // metres at the equator

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

WorldPoint ToWorld(double lon, double lat)
{
    // std::clamp lets NaN through, so it is replaced first.
    if (std::isnan(lon))
        lon = 0.0;
    if (std::isnan(lat))
        lat = 0.0;
    lon = std::clamp(lon, -180.0, 180.0);
    lat = std::clamp(lat, -kMercatorMaxLatitude, kMercatorMaxLatitude);
    const double phi = lat * std::numbers::pi / 180.0;
    // Latitude 0 gives tan 1, log 0 and y 0.5. At the poles the logarithm has no finite value,
    // hence the latitude limit above.
    const double y =
        0.5 - std::log(std::tan(std::numbers::pi / 4.0 + phi / 2.0)) / (2.0 * std::numbers::pi);
    return {Clamp01((lon + 180.0) / 360.0), Clamp01(y)};
}

LonLat ToLonLat(WorldPoint world)
{
    const double lon = world.x * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y);
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {lon, lat};
}

TileNumber TileAt(WorldPoint world, int zoom)
{
    zoom = std::clamp(zoom, 0, kMaxZoom);
    const auto count = static_cast<double>(TileCount(zoom));
    const auto last = static_cast<int>(TileCount(zoom) - 1);
    // A world x of 1.0 gives count, one past the last tile, so it is clamped back.
    const int x = std::clamp(static_cast<int>(std::floor(world.x * count)), 0, last);
    const int y = std::clamp(static_cast<int>(std::floor(world.y * count)), 0, last);
    return {x, y, zoom};
}

TileNumber TileOf(double lon, double lat, int zoom)
{
    return TileAt(ToWorld(lon, lat), zoom);
}

double MetresPerPixel(double lat, int zoom)
{
    lat = std::clamp(lat, -kMercatorMaxLatitude, kMercatorMaxLatitude);
    return kEarthCircumference * std::cos(lat * std::numbers::pi / 180.0) /
           (static_cast<double>(kTileSize) * static_cast<double>(TileCount(zoom)));
}

int ZoomToFit(double x0, double y0, double x1, double y1, int width, int height, int margin)
{
    const double w = std::max(1, width - 2 * margin);
    const double h = std::max(1, height - 2 * margin);
    const double spanX = std::max(x1 - x0, 0.0);
    const double spanY = std::max(y1 - y0, 0.0);
    // Tried from the deepest zoom down, so the first fit is the closest view; a single point, with
    // no span, gets kMaxZoom.
    for (int zoom = kMaxZoom; zoom > 0; --zoom) {
        const double scale = static_cast<double>(kTileSize) * static_cast<double>(TileCount(zoom));
        if (spanX * scale <= w && spanY * scale <= h)
            return zoom;
    }
    return 0;
}

} // namespace rq
