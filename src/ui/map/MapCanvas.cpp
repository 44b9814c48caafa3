// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapCanvas.h"

#include "ui/map/TileFetcher.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace rq {

namespace {
// A press that moves less than this is a click, not a drag.
constexpr double kClickSlop = 4.0;
} // namespace

// Turns mouse, wheel and key input into a centre and a zoom, and paints the map for them.
// Viewport() builds the view from these two and the widget's size, and both painting and hit
// testing start from it. SetView() and PanBy() keep the centre within the world, ask for a repaint
// and emit ViewChanged(). Clicks are tested against the renderer's items, so IndexChanged() must
// follow a rebuilt index. The tile fetcher may be null, and the map is then drawn without it.
MapCanvas::MapCanvas(const MapCameraSet& cameras, const CameraIndex& index, TileFetcher* tiles,
                     QWidget* parent)
    : QWidget(parent), m_index(index), m_tiles(tiles), m_renderer(cameras, index)
{
    setObjectName(QStringLiteral("MapCanvas"));
    // Without tracking, moves arrive only while a button is held, and CursorMoved() would stay
    // silent on a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    if (m_tiles) {
        // Whether tiles are enabled is asked on each call, so switching them on or off needs no
        // new source.
        m_renderer.SetTileSource(
            [this](const TileNumber& t) { return m_tiles->Enabled() ? m_tiles->Tile(t) : nullptr; },
            [this](const TileNumber& t) {
                return m_tiles->Enabled() ? m_tiles->Cached(t) : nullptr;
            });
        connect(m_tiles, &TileFetcher::TileArrived, this, qOverload<>(&QWidget::update));
    }
}

MapViewport MapCanvas::Viewport() const
{
    MapViewport view;
    view.centre = m_centre;
    view.zoom = m_zoom;
    // At least one pixel each way, so a collapsed widget still gives a usable view.
    view.width = std::max(1, width());
    view.height = std::max(1, height());
    return view;
}

void MapCanvas::SetAttribution(const QString& text)
{
    m_renderer.SetAttribution(text);
    update();
}

void MapCanvas::SetHighlight(const std::vector<std::uint32_t>& cameras)
{
    m_renderer.SetHighlight(cameras);
    update();
}

void MapCanvas::SetView(WorldPoint centre, int zoom)
{
    m_centre = centre;
    m_zoom = std::clamp(zoom, 0, kMaxZoom);
    ClampCentre();
    update();
    emit ViewChanged();
}

void MapCanvas::ClampCentre()
{
    m_centre.x = std::clamp(m_centre.x, 0.0, 1.0);
    m_centre.y = std::clamp(m_centre.y, 0.0, 1.0);
}

void MapCanvas::ZoomBy(int steps, QPointF anchor)
{
    const int zoom = std::clamp(m_zoom + steps, 0, kMaxZoom);
    if (zoom == m_zoom)
        return;
    const MapViewport before = Viewport();
    // Taken from the old view, before the zoom changes. With a width of 800 and the anchor at x =
    // 600, the new centre lies 200 pixels, at the new scale, left of this point.
    const WorldPoint fixed = before.WorldAt(anchor.x(), anchor.y());
    MapViewport after = before;
    after.zoom = zoom;
    // The anchor stays over the same place.
    m_centre.x = fixed.x - (anchor.x() - after.width / 2.0) / after.Scale();
    m_centre.y = fixed.y - (anchor.y() - after.height / 2.0) / after.Scale();
    SetView(m_centre, zoom);
}

void MapCanvas::ZoomBy(int steps)
{
    ZoomBy(steps, QPointF(width() / 2.0, height() / 2.0));
}

void MapCanvas::FitCameras()
{
    WorldPoint min;
    WorldPoint max;
    // Without cameras there are no bounds to fit, so the whole world's centre is shown at zoom 1.
    if (!m_index.Bounds(min, max)) {
        SetView({0.5, 0.5}, 1);
        return;
    }
    const int zoom = ZoomToFit(min.x, min.y, max.x, max.y, width(), height(), 30);
    SetView({(min.x + max.x) / 2.0, (min.y + max.y) / 2.0}, std::min(zoom, 17));
}

void MapCanvas::PanBy(QPointF pixels)
{
    const double scale = Viewport().Scale();
    // The centre moves against the drag so that the map follows the hand: 50 pixels to the right
    // take the centre 50 pixels to the left.
    m_centre.x -= pixels.x() / scale;
    m_centre.y -= pixels.y() / scale;
    ClampCentre();
    update();
    emit ViewChanged();
}

void MapCanvas::IndexChanged()
{
    // Done here and not left to the next frame, because a click can come before the repaint.
    m_renderer.UpdateItems(Viewport());
    update();
}

void MapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fetcher is set up before Render(), which asks it for tiles, and StartRequests() comes
    // after, once the frame's needs are known.
    if (m_tiles) {
        m_tiles->SetPixelRatio(devicePixelRatioF());
        m_renderer.SetSharpTiles(m_tiles->SharpTiles());
        m_tiles->BeginFrame();
    }
    m_renderer.Render(painter, Viewport());
    if (m_overlay)
        m_overlay(painter);
    if (m_tiles)
        m_tiles->StartRequests();
}

void MapCanvas::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units, and finer devices send less. Three events of 50 give 150: one
    // step, with 30 kept for the next event.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0)
        ZoomBy(steps, event->position());
    event->accept();
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_moved = false;
    m_pressAt = m_lastAt = event->position();
    setFocus(Qt::MouseFocusReason);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const WorldPoint world = Viewport().WorldAt(event->position().x(), event->position().y());
    if (world.x >= 0.0 && world.x <= 1.0 && world.y >= 0.0 && world.y <= 1.0) {
        const LonLat place = ToLonLat(world);
        emit CursorMoved(place.lon, place.lat);
    } else {
        emit CursorLeft();
    }
    if (!m_dragging)
        return;
    const QPointF at = event->position();
    // Once the drag has begun this test is skipped, so moving back near the press still pans.
    // m_lastAt is still the press position until then, so the first pan makes up the distance held
    // back.
    if (!m_moved && QLineF(at, m_pressAt).length() < kClickSlop)
        return;
    if (!m_moved)
        setCursor(Qt::ClosedHandCursor);
    m_moved = true;
    PanBy(at - m_lastAt);
    m_lastAt = at;
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    unsetCursor();
    if (!m_moved)
        ClickAt(event->position());
}

void MapCanvas::ClickAt(QPointF position)
{
    const int hit = CameraIndex::HitTest(Items(), position.x(), position.y());
    if (hit >= 0) {
        emit ItemClicked(hit);
    }
}

void MapCanvas::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomBy(1);
        break;
    case Qt::Key_Minus:
        ZoomBy(-1);
        break;
    case Qt::Key_Home:
        FitCameras();
        break;
    // The content shifts right, which moves the view left.
    case Qt::Key_Left:
        PanBy({64, 0});
        break;
    case Qt::Key_Right:
        PanBy({-64, 0});
        break;
    case Qt::Key_Up:
        PanBy({0, 64});
        break;
    case Qt::Key_Down:
        PanBy({0, -64});
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MapCanvas::leaveEvent(QEvent* event)
{
    emit CursorLeft();
    QWidget::leaveEvent(event);
}

} // namespace rq
