// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapRenderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace rq {

namespace {

const QColor kBackground(226, 232, 236);
const QColor kGraticule(190, 200, 208);
const QColor kGraticuleText(120, 132, 142);
const QColor kOutline(30, 30, 30);
const QColor kClusterFill(43, 95, 158, 220);

QString CountText(std::uint32_t count)
{
    if (count < 10000)
        return QString::number(count);
    if (count < 1000000)
        return QString::number(count / 1000) + QStringLiteral("k");
    return QString::number(count / 1000000.0, 'f', 1) + QStringLiteral("M");
}

} // namespace

QColor MarkerColour(int type)
{
    switch (type) {
    case 1:
        return QColor(0xff, 0xc2, 0x0e); // Fixed: the flash of its sign
    case 2:
        return QColor(0xf5, 0x8a, 0x00); // RedSpeed: flash and amber light together
    case 3:
        return QColor(0xe3, 0x26, 0x2d); // RedLight: the red light
    case 4:
        return QColor(0x1e, 0x1e, 0x1e); // Section: the camera bodies
    case 5:
        return QColor(0x27, 0xa8, 0x44); // Mobile
    default:
        return QColor(0xa0, 0xa0, 0xa0);
    }
}

double GraticuleStep(int zoom)
{
    static constexpr double kSteps[] = {30.0, 10.0, 5.0,  2.0,  1.0,   0.5,   0.2,
                                        0.1,  0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
    const double pixelsPerDegree = kTileSize * std::ldexp(1.0, zoom) / 360.0;
    double step = kSteps[0];
    for (double s : kSteps)
        if (s * pixelsPerDegree >= 100.0)
            step = s;
    return step;
}

ScaleBar ScaleBarFor(double metresPerPixel, double maxPixels)
{
    ScaleBar bar;
    if (!(metresPerPixel > 0.0) || maxPixels <= 0.0)
        return bar;
    const double most = metresPerPixel * maxPixels;
    double power = std::pow(10.0, std::floor(std::log10(most)));
    double metres = power;
    for (double f : {1.0, 2.0, 5.0})
        if (f * power <= most)
            metres = f * power;
    bar.metres = metres;
    bar.pixels = metres / metresPerPixel;
    bar.text = metres >= 1000.0 ? QString::number(metres / 1000.0) + QStringLiteral(" km")
                                : QString::number(metres) + QStringLiteral(" m");
    return bar;
}

MapRenderer::MapRenderer(const MapCameraSet& cameras, const CameraIndex& index)
    : m_cameras(cameras), m_index(index)
{
}

void MapRenderer::Render(QPainter& painter, const MapViewport& view)
{
    painter.save();
    DrawBackground(painter, view);
    if (m_tiles)
        DrawTiles(painter, view);
    m_index.Visible(view, m_items);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawItems(painter, view);
    DrawScaleBar(painter, view);
    DrawAttribution(painter, view);
    painter.restore();
}

void MapRenderer::DrawBackground(QPainter& painter, const MapViewport& view) const
{
    painter.fillRect(QRectF(0, 0, view.width, view.height), QColor(200, 208, 214));
    // The world itself, lighter than what lies beyond its edges.
    const QRectF world(view.PixelX(0.0), view.PixelY(0.0), view.Scale(), view.Scale());
    const QRectF shown = world.intersected(QRectF(0, 0, view.width, view.height));
    painter.fillRect(shown, kBackground);
    painter.setPen(QPen(kGraticule, 1.0));
    const double step = GraticuleStep(view.zoom);
    const LonLat a = ToLonLat(view.WorldAt(0, 0));
    const LonLat b = ToLonLat(view.WorldAt(view.width, view.height));
    const double lon0 = std::max(-180.0, std::floor(a.lon / step) * step);
    const double lon1 = std::min(180.0, b.lon);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    const auto label = [decimals](double degrees) {
        return QString::number(std::fabs(degrees) < 1e-9 ? 0.0 : degrees, 'f', decimals);
    };
    for (double lon = lon0; lon <= lon1 + 1e-9; lon += step) {
        const double x = view.PixelX(ToWorld(lon, 0.0).x);
        painter.setPen(QPen(kGraticule, 1.0));
        painter.drawLine(QPointF(x, shown.top()), QPointF(x, shown.bottom()));
        painter.setPen(kGraticuleText);
        painter.drawText(QPointF(x + 3, shown.top() + 12), label(lon));
    }
    const double lat0 = std::max(-90.0, std::floor(b.lat / step) * step);
    const double lat1 = std::min(90.0, a.lat);
    for (double lat = lat0; lat <= lat1 + 1e-9; lat += step) {
        if (std::fabs(lat) > kMercatorMaxLatitude)
            continue;
        const double y = view.PixelY(ToWorld(0.0, lat).y);
        painter.setPen(QPen(kGraticule, 1.0));
        painter.drawLine(QPointF(shown.left(), y), QPointF(shown.right(), y));
        painter.setPen(kGraticuleText);
        painter.drawText(QPointF(shown.left() + 3, y - 3), label(lat));
    }
}

void MapRenderer::DrawTiles(QPainter& painter, const MapViewport& view) const
{
    const double tilePixels = kTileSize;
    const std::int64_t count = TileCount(view.zoom);
    const auto countF = static_cast<double>(count);
    const WorldPoint a = view.WorldAt(0, 0);
    const WorldPoint b = view.WorldAt(view.width, view.height);
    const auto first = [count, countF](double w) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(w * countF)), 0,
                                        count - 1);
    };
    const std::int64_t x0 = first(a.x), x1 = first(b.x), y0 = first(a.y), y1 = first(b.y);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (std::int64_t ty = y0; ty <= y1; ++ty) {
        for (std::int64_t tx = x0; tx <= x1; ++tx) {
            const QRectF target(view.PixelX(static_cast<double>(tx) / countF),
                                view.PixelY(static_cast<double>(ty) / countF), tilePixels,
                                tilePixels);
            const TileNumber tile{static_cast<int>(tx), static_cast<int>(ty), view.zoom};
            if (const QImage* image = m_tiles(tile)) {
                painter.drawImage(target, *image);
                continue;
            }
            // While it comes, a coarser tile already at hand stands in, enlarged.
            for (int up = 1; m_standIns && up <= 3 && up <= view.zoom; ++up) {
                const TileNumber parent{tile.x >> up, tile.y >> up, view.zoom - up};
                const QImage* image = m_standIns(parent);
                if (!image)
                    continue;
                const double part = static_cast<double>(kTileSize >> up);
                const QRectF source((tile.x - (parent.x << up)) * part,
                                    (tile.y - (parent.y << up)) * part, part, part);
                painter.drawImage(target, *image, source);
                break;
            }
        }
    }
}

void MapRenderer::DrawItems(QPainter& painter, const MapViewport&) const
{
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    for (const MapItem& item : m_items) {
        if (item.count == 1)
            DrawMarker(painter, item);
        else
            DrawCluster(painter, item);
    }
}

const QImage& MapRenderer::Sprite(QPainter& painter, quint32 key, int size,
                                  const std::function<void(QPainter&)>& draw) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const quint64 full = quint64(key) << 16 | quint64(std::lround(ratio * 100.0));
    auto found = m_sprites.find(full);
    if (found != m_sprites.end())
        return found.value();
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(size / 2.0, size / 2.0);
        draw(p);
    }
    return m_sprites.insert(full, image).value();
}

void MapRenderer::DrawSprite(QPainter& painter, const QImage& sprite, QPointF centre) const
{
    const QSizeF size = sprite.deviceIndependentSize();
    painter.drawImage(QPointF(std::round(centre.x() - size.width() / 2.0),
                              std::round(centre.y() - size.height() / 2.0)),
                      sprite);
}

// Markers, arrows and cluster discs are drawn once each into small images, which a frame then
// only copies: a frame of hundreds of them stays well within what smooth dragging allows.
void MapRenderer::DrawMarker(QPainter& painter, const MapItem& item) const
{
    const MapCamera& camera = m_cameras.Cameras()[m_index.Order()[item.ranges.front().first]];
    const QPointF centre(item.px, item.py);
    const double r = CameraIndex::kMarkerRadius;
    const int size = int(2 * r + 20);
    if (camera.flags & MapCamera::kHasDirection) {
        // A small arrow beyond the marker's edge, pointing where the camera looks, in steps
        // of 5 degrees.
        const int step = int(std::lround(camera.direction / 5.0)) % 72;
        const QImage& arrow =
            Sprite(painter, 0x10000u | quint32(step), size, [r, step](QPainter& p) {
                p.rotate(step * 5.0);
                const QPolygonF shape(
                    {QPointF(0, -r - 7), QPointF(-4.5, -r + 1), QPointF(4.5, -r + 1)});
                p.setPen(QPen(Qt::white, 1.0));
                p.setBrush(kOutline);
                p.drawPolygon(shape);
            });
        DrawSprite(painter, arrow, centre);
    }
    const bool skipped = (camera.flags & MapCamera::kSkipped) != 0;
    const int type = camera.type;
    const QImage& marker =
        Sprite(painter, 0x20000u | quint32(type) << 1 | quint32(skipped), size, [=](QPainter& p) {
            const QColor colour = MarkerColour(type);
            const QPointF c(0, 0);
            if (skipped) {
                // Passed over by the export: a hollow ring with a cross.
                p.setPen(QPen(colour.darker(130), 2.5));
                p.setBrush(Qt::white);
                p.drawEllipse(c, r - 1, r - 1);
                p.setPen(QPen(kOutline, 1.5));
                const double d = r * 0.45;
                p.drawLine(QPointF(-d, -d), QPointF(d, d));
                p.drawLine(QPointF(-d, d), QPointF(d, -d));
                return;
            }
            p.setPen(QPen(type == 4 ? QColor(Qt::white) : kOutline, 1.5));
            p.setBrush(colour);
            p.drawEllipse(c, r - 1, r - 1);
        });
    DrawSprite(painter, marker, centre);
}

void MapRenderer::DrawCluster(QPainter& painter, const MapItem& item) const
{
    const QPointF centre(item.px, item.py);
    const int radius = int(std::lround(item.radius));
    const QImage& disc =
        Sprite(painter, 0x30000u | quint32(radius), 2 * radius + 4, [radius](QPainter& p) {
            p.setPen(QPen(Qt::white, 2.0));
            p.setBrush(kClusterFill);
            p.drawEllipse(QPointF(0, 0), radius - 1, radius - 1);
        });
    DrawSprite(painter, disc, centre);
    painter.setPen(Qt::white);
    const QRectF box(centre.x() - item.radius, centre.y() - item.radius, 2 * item.radius,
                     2 * item.radius);
    painter.drawText(box, Qt::AlignCenter, CountText(item.count));
}

void MapRenderer::DrawScaleBar(QPainter& painter, const MapViewport& view) const
{
    const LonLat centre = ToLonLat(view.centre);
    const ScaleBar bar = ScaleBarFor(MetresPerPixel(centre.lat, view.zoom), 120.0);
    if (bar.pixels <= 0.0)
        return;
    const double x = 10.0;
    const double y = view.height - 14.0;
    QFont font = painter.font();
    font.setBold(false);
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 190));
    painter.drawRect(QRectF(
        x - 4, y - 18, std::max(bar.pixels, double(metrics.horizontalAdvance(bar.text))) + 8, 26));
    painter.setPen(QPen(kOutline, 2.0));
    painter.drawLine(QPointF(x, y), QPointF(x + bar.pixels, y));
    painter.drawLine(QPointF(x, y - 5), QPointF(x, y + 3));
    painter.drawLine(QPointF(x + bar.pixels, y - 5), QPointF(x + bar.pixels, y + 3));
    painter.drawText(QPointF(x + 2, y - 6), bar.text);
}

void MapRenderer::DrawAttribution(QPainter& painter, const MapViewport& view) const
{
    if (m_attribution.isEmpty())
        return;
    QFont font = painter.font();
    font.setBold(false);
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(m_attribution) + 8;
    const int h = metrics.height() + 2;
    const QRectF box(view.width - w, view.height - h, w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(box);
    painter.setPen(kOutline);
    painter.drawText(box, Qt::AlignCenter, m_attribution);
}

} // namespace rq
