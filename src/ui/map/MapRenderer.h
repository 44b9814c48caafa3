// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "map/CameraIndex.h"
#include "map/MapCameras.h"
#include "map/WebMercator.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class QFont;
class QPainter;
class QPainterPath;

namespace rq {

// The colour of a camera type's marker, taken from its road-sign picture (0: a camera of an
// unclassified file that no name pattern gave a type).
QColor MarkerColour(int type);
// A marker's outline about (0, 0) within radius r: each type a shape of its own (circle,
// diamond, triangle, square, star; a flat bar unclassified), so that the types tell apart
// without their colours.
QPainterPath MarkerShape(int type, double r);
// Paints a type's marker about (0, 0), as the map and its legend show it.
void PaintMarker(QPainter& painter, int type, bool skipped, double r);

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
    // True when the tiles come at the screen's density (the server's @2x tiles): otherwise,
    // at a pixel ratio of 1.5 or more, each tile's place is drawn with the next zoom's four.
    void SetSharpTiles(bool sharp) { m_sharpTiles = sharp; }
    // The cameras to mark (camera numbers): every drawn marker or cluster that holds one of
    // them gets a ring. Set again after the index is rebuilt.
    void SetHighlight(const std::vector<std::uint32_t>& cameras);
    // The items of the last frame that hold a highlighted camera.
    const std::vector<std::size_t>& HighlightedItems() const { return m_highlightedItems; }

    // Draws the viewport; the items drawn (what a click can hit) are kept until the next frame.
    void Render(QPainter& painter, const MapViewport& view);
    const std::vector<MapItem>& Items() const { return m_items; }
    // The items of the viewport from the index as it is now, before the next frame: after the
    // index was rebuilt, what a click hits must be of the new one (a run of the old index can
    // reach past the end of a smaller new one).
    void UpdateItems(const MapViewport& view);

private:
    void DrawBackground(QPainter& painter, const MapViewport& view) const;
    void DrawTiles(QPainter& painter, const MapViewport& view) const;
    void DrawItems(QPainter& painter, const MapViewport& view) const;
    const QImage& Sprite(QPainter& painter, quint32 key, int size,
                         const std::function<void(QPainter&)>& draw) const;
    void DrawSprite(QPainter& painter, const QImage& sprite, QPointF centre) const;
    void DrawMarker(QPainter& painter, const MapItem& item) const;
    void DrawCluster(QPainter& painter, const MapItem& item) const;
    void DrawHighlight(QPainter& painter);
    void DrawScaleBar(QPainter& painter, const MapViewport& view) const;
    void DrawAttribution(QPainter& painter, const MapViewport& view) const;

    const MapCameraSet& m_cameras;
    const CameraIndex& m_index;
    TileSource m_tiles;
    TileSource m_standIns;
    QString m_attribution;
    std::vector<MapItem> m_items;
    bool m_sharpTiles = false;
    // Positions in the index's order of the highlighted cameras, sorted.
    std::vector<std::uint32_t> m_highlight;
    std::vector<std::size_t> m_highlightedItems;
    // Cluster discs with their rings of type shares, by radius and shares in steps of 5
    // degrees: few kinds in one view, so a frame copies them as it copies markers.
    mutable QHash<QByteArray, QImage> m_rings;
    // Small images drawn once: by kind and size, and the device's pixel ratio.
    mutable QHash<quint64, QImage> m_sprites;
};

// The graticule's spacing in degrees for a zoom level: lines some 100 pixels apart or more.
double GraticuleStep(int zoom);
// The graticule's labels of a view, none touching another, standing outside the world or cut
// off at the view's edge.
struct GraticuleLabel
{
    QString text;
    QPointF baseline;
    QRectF box;
};
std::vector<GraticuleLabel> GraticuleLabels(const MapViewport& view, const QFont& font);
// A scale bar of a round length (1, 2 or 5 times a power of ten metres) at most maxPixels long.
struct ScaleBar
{
    double metres = 0.0;
    double pixels = 0.0;
    QString text;
};
ScaleBar ScaleBarFor(double metresPerPixel, double maxPixels);

} // namespace rq
