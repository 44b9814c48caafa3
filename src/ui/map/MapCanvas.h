// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "map/CameraIndex.h"
#include "map/MapCameras.h"
#include "map/WebMercator.h"
#include "ui/map/MapRenderer.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace rq {

class TileFetcher;

// The map itself: draws through MapRenderer, zooms by the wheel and the + and - keys (about
// the cursor or the centre), pans by dragging and the arrow keys, fits the cameras on Home,
// and tells which marker or cluster a click hit.
class MapCanvas : public QWidget
{
    Q_OBJECT
public:
    MapCanvas(const MapCameraSet& cameras, const CameraIndex& index, TileFetcher* tiles,
              QWidget* parent = nullptr);

    MapViewport Viewport() const;
    void SetView(WorldPoint centre, int zoom);
    // Zooms in (steps > 0) or out, keeping the world point under anchor (pixels) in place.
    void ZoomBy(int steps, QPointF anchor);
    void ZoomBy(int steps);
    // Shows every camera, as close as they fit.
    void FitCameras();
    // The items of the last frame (what a click can hit).
    const std::vector<MapItem>& Items() const { return m_renderer.Items(); }
    // The index was rebuilt (edits, an add): what a click hits follows it at once, and the
    // next frame draws it.
    void IndexChanged();
    void SetAttribution(const QString& text);
    // Rings the markers and clusters that hold these cameras (the list's selection).
    void SetHighlight(const std::vector<std::uint32_t>& cameras);
    // Positions in Items() of the last frame's ringed items.
    const std::vector<std::size_t>& HighlightedItems() const
    {
        return m_renderer.HighlightedItems();
    }
    // Drawn over each frame (edit mode's selection, a camera being dragged or added).
    void SetOverlay(std::function<void(QPainter&)> overlay) { m_overlay = std::move(overlay); }
    // Clicks at pixel position as a user's click would.
    void ClickAt(QPointF position);

    QSize sizeHint() const override { return {800, 560}; }

signals:
    void CursorMoved(double lon, double lat);
    void CursorLeft();
    // The clicked item, a position in Items().
    void ItemClicked(int item);
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PanBy(QPointF pixels);
    void ClampCentre();

    const CameraIndex& m_index;
    TileFetcher* m_tiles;
    MapRenderer m_renderer;
    std::function<void(QPainter&)> m_overlay;
    WorldPoint m_centre{0.5, 0.5};
    int m_zoom = 1;
    int m_wheelRest = 0;
    bool m_dragging = false;
    bool m_moved = false;
    QPointF m_pressAt;
    QPointF m_lastAt;
};

} // namespace rq
