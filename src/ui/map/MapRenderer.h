// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "map/CameraIndex.h"
#include "map/MapCameras.h"
#include "map/WebMercator.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace rq {

// The colour of a camera type's marker, taken from its road-sign picture (0: a camera of an
// unclassified file that no name pattern gave a type).
QColor MarkerColour(int type);

// Draws one frame of the map: the background with its graticule, the tiles at hand, the
// markers and clusters, the attribution and the scale bar. Knows nothing of windows, so that
// the window, the screenshots and the benchmark draw alike.
class MapRenderer
{
public:
    // The tile's image, or null when it is not at hand (the tile source may then ask for it).
    using TileSource = std::function<const QImage*(const TileNumber&)>;

    MapRenderer(const MapCameraSet& cameras, const CameraIndex& index);

    // tiles: the tiles of the frame; standIns: coarser tiles drawn enlarged while one is missing
    // (only those at hand: they are not wanted for the frame).
    void SetTileSource(TileSource tiles, TileSource standIns)
    {
        m_tiles = std::move(tiles);
        m_standIns = std::move(standIns);
    }
    void SetAttribution(QString text) { m_attribution = std::move(text); }

    // Draws the viewport; the items drawn (what a click can hit) are kept until the next frame.
    void Render(QPainter& painter, const MapViewport& view);
    const std::vector<MapItem>& Items() const { return m_items; }

private:
    void DrawBackground(QPainter& painter, const MapViewport& view) const;
    void DrawTiles(QPainter& painter, const MapViewport& view) const;
    void DrawItems(QPainter& painter, const MapViewport& view) const;
    const QImage& Sprite(QPainter& painter, quint32 key, int size,
                         const std::function<void(QPainter&)>& draw) const;
    void DrawSprite(QPainter& painter, const QImage& sprite, QPointF centre) const;
    void DrawMarker(QPainter& painter, const MapItem& item) const;
    void DrawCluster(QPainter& painter, const MapItem& item) const;
    void DrawScaleBar(QPainter& painter, const MapViewport& view) const;
    void DrawAttribution(QPainter& painter, const MapViewport& view) const;

    const MapCameraSet& m_cameras;
    const CameraIndex& m_index;
    TileSource m_tiles;
    TileSource m_standIns;
    QString m_attribution;
    std::vector<MapItem> m_items;
    // Small images drawn once: by kind and size, and the device's pixel ratio.
    mutable QHash<quint64, QImage> m_sprites;
};

// The graticule's spacing in degrees for a zoom level: lines some 100 pixels apart or more.
double GraticuleStep(int zoom);
// A scale bar of a round length (1, 2 or 5 times a power of ten metres) at most maxPixels long.
struct ScaleBar
{
    double metres = 0.0;
    double pixels = 0.0;
    QString text;
};
ScaleBar ScaleBarFor(double metresPerPixel, double maxPixels);

} // namespace rq
