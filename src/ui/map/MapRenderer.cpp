// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapRenderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace rq {

namespace {

// Paints one frame of the map: background with graticule, tiles, selection rings, markers and
// clusters, scale bar and attribution. Render asks the camera index for the items in view and
// stores them in m_items, which the highlight and item steps then read, so that query has to come
// before both. Items refer to cameras by ranges of positions in the index's order, not by camera
// number. Sprites and cluster rings are cached by keys that include the screen's pixel ratio. The
// free functions work out shapes, colours, steps and labels without any renderer state.
const QColor kBackground(226, 232, 236);
const QColor kGraticule(190, 200, 208);
const QColor kGraticuleText(120, 132, 142);
const QColor kOutline(30, 30, 30);
const QColor kClusterFill(52, 62, 74, 230);
const QColor kHighlight(0, 114, 206);
// A cluster's ring is drawn in steps of 360 / kRingSteps degrees.
constexpr int kRingSteps = 72;

// Thousands are cut, not rounded: 12999 gives "12k" and 999999 gives "999k". Millions are rounded
// to one decimal, so 1260000 gives "1.3M".
QString CountText(std::uint32_t count)
{
    if (count < 10000)
        return QString::number(count);
    if (count < 1000000)
        return QString::number(count / 1000) + QStringLiteral("k");
    return QString::number(count / 1000000.0, 'f', 1) + QStringLiteral("M");
}

} // namespace

// Markers and the arcs of cluster rings both take their colour from here, so a change reaches
// both. Type 0 and unknown numbers share the grey.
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

// The outline is centred on the origin with y pointing down; callers translate the painter to
// place it. The radii differ a little by type, so r is a nominal size and some shapes reach up to
// a unit past it.
QPainterPath MarkerShape(int type, double r)
{
    QPainterPath path;
    // Corners run clockwise from the top, turned by turn degrees. With inner above 0 the points
    // alternate between radius and inner, which makes a star: type 5 gets 10 points, 36 degrees
    // apart. With inner 0 it is a plain polygon.
    const auto polygon = [&path](int corners, double radius, double turn, double inner) {
        QPolygonF points;
        const int n = inner > 0.0 ? 2 * corners : corners;
        for (int i = 0; i < n; ++i) {
            const double angle = (turn + 360.0 * i / n) * std::numbers::pi / 180.0;
            const double d = inner > 0.0 && i % 2 == 1 ? inner : radius;
            points << QPointF(d * std::sin(angle), -d * std::cos(angle));
        }
        path.addPolygon(points);
        path.closeSubpath();
    };
    switch (type) {
    case 1: // Fixed
        path.addEllipse(QPointF(0, 0), r - 1, r - 1);
        break;
    case 2: // RedSpeed
        polygon(4, r + 0.5, 0.0, 0.0);
        break;
    case 3: // RedLight: its point up, its base a little lower to sit in the circle's middle
        polygon(3, r + 1.0, 0.0, 0.0);
        path.translate(0, 1.0);
        break;
    case 4: // Section
        // The turn of 45 degrees puts the four corners on the diagonals, so the square stands on a
        // flat side, whereas type 2 stands on a corner.
        polygon(4, r, 45.0, 0.0);
        break;
    case 5: // Mobile
        polygon(5, r + 1.0, 0.0, (r + 1.0) * 0.5);
        break;
    default: // unclassified: a flat bar, as a dash says "none"
        path.addRoundedRect(QRectF(-r, -r * 0.45, 2 * r, r * 0.9), 2.0, 2.0);
        break;
    }
    return path;
}

void PaintMarker(QPainter& p, int type, bool skipped, double r)
{
    const QColor colour = MarkerColour(type);
    const QPainterPath shape = MarkerShape(type, r);
    if (skipped) {
        // Passed over by the export: the type's shape hollow, with a cross.
        p.setPen(QPen(colour.darker(130), 2.0));
        p.setBrush(Qt::white);
        p.drawPath(shape);
        p.setPen(QPen(kOutline, 1.5));
        const double d = r * 0.35;
        p.drawLine(QPointF(-d, -d + 0.5), QPointF(d, d + 0.5));
        p.drawLine(QPointF(-d, d + 0.5), QPointF(d, -d + 0.5));
        return;
    }
    // Type 4 is filled with 0x1e in each channel, which is the 30, 30, 30 of kOutline, so a dark
    // edge would vanish into it; white keeps it visible.
    p.setPen(QPen(type == 4 ? QColor(Qt::white) : kOutline, 1.5));
    p.setBrush(colour);
    p.drawPath(shape);
}

// Returns the finest step whose lines stand at least 100 pixels apart. With 256-pixel tiles, zoom
// 5 has about 22.8 pixels a degree: 5 degrees give 114 and pass, 2 degrees give 46 and fail, so
// the step is 5. When even 30 degrees are too close, as at zoom 0, 30 is still returned.
double GraticuleStep(int zoom)
{
    static constexpr double kSteps[] = {30.0, 10.0, 5.0,  2.0,  1.0,   0.5,   0.2,
                                        0.1,  0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
    const double pixelsPerDegree = kTileSize * std::ldexp(1.0, zoom) / 360.0;
    double step = kSteps[0];
    // The steps go from coarse to fine, so the last one that passes is the finest; the list must
    // keep this order.
    for (double s : kSteps)
        if (s * pixelsPerDegree >= 100.0)
            step = s;
    return step;
}

// Picks the longest round length, 1, 2 or 5 times a power of ten, that fits into maxPixels. At 3
// metres a pixel and 120 pixels, 360 metres fit: the power is 100, 200 passes, 500 does not, and
// the bar is 200 m long and 66.7 pixels wide.
ScaleBar ScaleBarFor(double metresPerPixel, double maxPixels)
{
    ScaleBar bar;
    // Written as a negated comparison so that NaN is turned away too, before the logarithm and the
    // division below.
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

// Refreshes the items without painting. The highlighted entries are indexes into m_items and would
// point at the wrong items after the refresh, so they are dropped; the next Render finds them
// again.
void MapRenderer::UpdateItems(const MapViewport& view)
{
    m_index.Visible(view, m_items);
    m_highlightedItems.clear();
}

// The order of the calls is the stacking order. The steps change font, pen, brush and render hints
// freely, and save and restore keep that from the caller's painter.
void MapRenderer::Render(QPainter& painter, const MapViewport& view)
{
    painter.save();
    DrawBackground(painter, view);
    if (m_tiles)
        DrawTiles(painter, view);
    // Fills m_items for this view; DrawHighlight and DrawItems below both rely on it.
    m_index.Visible(view, m_items);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The ring under the markers, so that a ringed marker's arrow stays whole.
    DrawHighlight(painter);
    DrawItems(painter, view);
    DrawScaleBar(painter, view);
    DrawAttribution(painter, view);
    painter.restore();
}

namespace {

// The lines to draw for a view: their spacing and range in degrees, the whole world's rectangle in
// canvas pixels, and the part of it that lies on the canvas.
struct GraticuleLines
{
    double step = 0.0;
    double lon0 = 0.0, lon1 = 0.0, lat0 = 0.0, lat1 = 0.0;
    QRectF world, shown;
};

GraticuleLines LinesOf(const MapViewport& view)
{
    GraticuleLines g;
    g.world = QRectF(view.PixelX(0.0), view.PixelY(0.0), view.Scale(), view.Scale());
    g.shown = g.world.intersected(QRectF(0, 0, view.width, view.height));
    g.step = GraticuleStep(view.zoom);
    // The canvas's top left corner gives the western and northern limits, its bottom right the
    // eastern and southern ones, hence a.lat as the upper latitude and b.lat as the lower.
    const LonLat a = ToLonLat(view.WorldAt(0, 0));
    const LonLat b = ToLonLat(view.WorldAt(view.width, view.height));
    // Rounded down to a multiple of the step, so that lines stay at fixed degrees while the map is
    // dragged: a left edge at 7.3 with step 2 starts at 6.
    g.lon0 = std::max(-180.0, std::floor(a.lon / g.step) * g.step);
    g.lon1 = std::min(180.0, b.lon);
    g.lat0 = std::max(-90.0, std::floor(b.lat / g.step) * g.step);
    g.lat1 = std::min(90.0, a.lat);
    return g;
}

// Used both for measuring and for drawing the labels. Applying it twice changes nothing, so
// GraticuleLabels may be given a font that has already passed through it.
QFont GraticuleFont(QFont font)
{
    font.setPixelSize(10);
    font.setBold(false);
    return font;
}

} // namespace

// Works out text, baseline and box of the labels without painting, in the canvas's pixels.
// Meridians are labelled in a row at the top, parallels down the left side, and labels that would
// not fit are left out.
std::vector<GraticuleLabel> GraticuleLabels(const MapViewport& view, const QFont& font)
{
    const GraticuleLines g = LinesOf(view);
    const QFontMetricsF metrics(GraticuleFont(font));
    // Just enough decimals to tell neighbouring lines apart: step 5 needs none, 0.5 one, 0.05 two
    // and 0.005 three.
    const int decimals = g.step >= 1.0 ? 0 : g.step >= 0.1 ? 1 : g.step >= 0.01 ? 2 : 3;
    const auto label = [decimals](double degrees) {
        // Adding steps up can end a hair below zero, which would be printed as "-0"; such values
        // are set to plain zero.
        return QString::number(std::fabs(degrees) < 1e-9 ? 0.0 : degrees, 'f', decimals);
    };
    std::vector<GraticuleLabel> labels;
    const auto add = [&](const QString& text, QPointF baseline) {
        const QRectF box(baseline.x(), baseline.y() - metrics.ascent(),
                         metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
        labels.push_back({text, baseline, box});
    };
    // Every k-th meridian when they stand closer than the widest label (zoom 0 and 1), and none
    // past the world's edge (no "180" outside it) nor cut off at the canvas's.
    const double stepPixels = view.Scale() * g.step / 360.0;
    const double widest = metrics.horizontalAdvance(label(-180.0 + g.step)) + 8.0;
    // On a world 256 pixels wide, 30 degrees take 21.3 pixels; a widest label of 32 pixels then
    // gives a stride of 2, a label each 60 degrees.
    const auto stride = static_cast<long>(std::max(1.0, std::ceil(widest / stepPixels)));
    const double top = g.shown.top() + 12.0;
    for (double lon = g.lon0; lon <= g.lon1 + 1e-9; lon += g.step) {
        const double x = view.PixelX(ToWorld(lon, 0.0).x) + 3.0;
        const QString text = label(lon);
        // The line's number is counted from the zero meridian, not from the left edge, so the same
        // meridians keep their labels while the map is dragged.
        if (std::lround(lon / g.step) % stride == 0 && x >= g.shown.left() &&
            x + metrics.horizontalAdvance(text) <= g.shown.right())
            add(text, QPointF(x, top));
    }
    // The parallels' labels at the left, each above its line, from the top down: one that
    // would touch the one above it (or the top row) is left out.
    double lastBottom = top + metrics.descent();
    // Starts at the highest multiple of the step not above lat1: with lat0 at 40, lat1 at 57 and
    // step 10, the remainder is 7 and the first label is 50.
    for (double lat = g.lat1 - std::fmod(g.lat1 - g.lat0, g.step); lat >= g.lat0 - 1e-9;
         lat -= g.step) {
        if (std::fabs(lat) > kMercatorMaxLatitude)
            continue;
        const double baseline = view.PixelY(ToWorld(0.0, lat).y) - 3.0;
        if (baseline - metrics.ascent() < lastBottom + 2.0 ||
            baseline + metrics.descent() > g.shown.bottom())
            continue;
        lastBottom = baseline + metrics.descent();
        add(label(lat), QPointF(g.shown.left() + 3.0, baseline));
    }
    return labels;
}

// Draws the lines first and the labels over them. This layer lies under the tiles, so it shows
// where no tile picture covers it.
void MapRenderer::DrawBackground(QPainter& painter, const MapViewport& view) const
{
    painter.fillRect(QRectF(0, 0, view.width, view.height), QColor(200, 208, 214));
    // The world itself, lighter than what lies beyond its edges.
    const GraticuleLines g = LinesOf(view);
    painter.fillRect(g.shown, kBackground);
    painter.setPen(QPen(kGraticule, 1.0));
    // The small allowance lets the last line through when repeated adding of a step such as 0.1
    // has drifted slightly past the limit.
    for (double lon = g.lon0; lon <= g.lon1 + 1e-9; lon += g.step) {
        const double x = view.PixelX(ToWorld(lon, 0.0).x);
        painter.drawLine(QPointF(x, g.shown.top()), QPointF(x, g.shown.bottom()));
    }
    for (double lat = g.lat0; lat <= g.lat1 + 1e-9; lat += g.step) {
        // The Mercator projection runs off to infinity at the poles, so parallels beyond its limit
        // have no usable y.
        if (std::fabs(lat) > kMercatorMaxLatitude)
            continue;
        const double y = view.PixelY(ToWorld(0.0, lat).y);
        painter.drawLine(QPointF(g.shown.left(), y), QPointF(g.shown.right(), y));
    }
    const QFont font = GraticuleFont(painter.font());
    // Must be the font that GraticuleLabels measures with, or the places it chose would not suit
    // the drawn text.
    painter.setFont(font);
    painter.setPen(kGraticuleText);
    for (const GraticuleLabel& label : GraticuleLabels(view, font))
        painter.drawText(label.baseline, label.text);
}

// Draws the tiles that cover the canvas. m_tiles gives a picture or null; for null a part of a
// coarser tile is tried, and without one the background stays visible. DrawTiles needs m_tiles to
// be set, which Render checks.
void MapRenderer::DrawTiles(QPainter& painter, const MapViewport& view) const
{
    // On a screen of two device pixels a point, a 256-pixel tile drawn over 256 points is
    // blurred: the next zoom's four tiles take its place, each over a quarter, pixel for pixel.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Either 0 or 1. At 1 the tiles of the next zoom are drawn at half size, which needs a zoom
    // below the highest one and a source that is not already marked as sharp.
    const int detail = ratio >= 1.5 && !m_sharpTiles && view.zoom < kMaxZoom ? 1 : 0;
    const int zoom = view.zoom + detail;
    const double tilePixels = double(kTileSize >> detail);
    const std::int64_t count = TileCount(zoom);
    const auto countF = static_cast<double>(count);
    const WorldPoint a = view.WorldAt(0, 0);
    const WorldPoint b = view.WorldAt(view.width, view.height);
    // Turns a world coordinate, 0 to 1 across the map, into a tile number: with 8 tiles, 0.4 gives
    // 3. Clamping keeps numbers valid when the canvas shows space beyond the world's edge, and the
    // world is not repeated there.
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
            const TileNumber tile{static_cast<int>(tx), static_cast<int>(ty), zoom};
            if (const QImage* image = m_tiles(tile)) {
                painter.drawImage(target, *image);
                continue;
            }
            // While it comes, a coarser tile already at hand stands in, enlarged.
            for (int up = 1; m_standIns && up <= 3 + detail && up <= zoom; ++up) {
                const TileNumber parent{tile.x >> up, tile.y >> up, zoom - up};
                const QImage* image = m_standIns(parent);
                if (!image)
                    continue;
                // In the picture's own pixels: a server's @2x tile is twice as wide.
                const double part = static_cast<double>(image->width() >> up);
                // The part of the coarser picture that covers this tile. Tile 13 two levels up has
                // parent 3, whose first tile is 12, so the offset is 1; in a 256-pixel picture
                // each part is 64 wide and the source starts at 64.
                const QRectF source((tile.x - (parent.x << up)) * part,
                                    (tile.y - (parent.y << up)) * part, part, part);
                painter.drawImage(target, *image, source);
                break;
            }
        }
    }
}

// Sets the font once for the cluster counts, which DrawCluster writes with the painter's current
// font.
void MapRenderer::DrawItems(QPainter& painter, const MapViewport&) const
{
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    for (const MapItem& item : m_items) {
        // An item of one camera gets its own marker; larger counts become a disc.
        if (item.count == 1)
            DrawMarker(painter, item);
        else
            DrawCluster(painter, item);
    }
}

// Returns the image cached under key, drawing it on first use with the origin in its middle.
// Neither size nor draw is part of the key, so one key has to stand for one size and one drawing.
// Use the returned reference before asking for another sprite, since inserting may move the stored
// images; DrawMarker does so.
const QImage& MapRenderer::Sprite(QPainter& painter, quint32 key, int size,
                                  const std::function<void(QPainter&)>& draw) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The ratio in hundredths fills the low 16 bits, 1.5 as 150, so screens of different density
    // get images of their own.
    const quint64 full = quint64(key) << 16 | quint64(std::lround(ratio * 100.0));
    auto found = m_sprites.find(full);
    if (found != m_sprites.end())
        return found.value();
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the image goes into the cache; an image
        // should not be copied while it is being painted on.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(size / 2.0, size / 2.0);
        draw(p);
    }
    return m_sprites.insert(full, image).value();
}

// The corner is rounded to whole units so that the image is not smeared over neighbouring pixels:
// a centre at 100.4 and a width of 38 give 81.4, drawn at 81.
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
    // A range holds positions in the index's order; Order turns the position into the camera
    // number that Cameras is indexed by.
    const MapCamera& camera = m_cameras.Cameras()[m_index.Order()[item.ranges.front().first]];
    const QPointF centre(item.px, item.py);
    const double r = CameraIndex::kMarkerRadius;
    // Half of this is r + 10, which leaves room for the arrow's tip at r + 7 and its outline.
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
        // Drawn before the marker, which then covers the arrow's base, as that reaches one unit
        // inside the radius.
        DrawSprite(painter, arrow, centre);
    }
    const bool skipped = (camera.flags & MapCamera::kSkipped) != 0;
    const int type = camera.type;
    // The prefix 0x20000 keeps marker keys apart from the arrows' 0x10000; below it the lowest bit
    // is skipped and the type sits above that.
    const QImage& marker = Sprite(painter, 0x20000u | quint32(type) << 1 | quint32(skipped), size,
                                  [=](QPainter& p) { PaintMarker(p, type, skipped, r); });
    DrawSprite(painter, marker, centre);
}

// The disc of a cluster with a ring around it in the type colours, each type's arc as long as
// its share of the cluster's cameras (every type present at least one step, so that a few
// cameras of a rare type still show).
void MapRenderer::DrawCluster(QPainter& painter, const MapItem& item) const
{
    const CameraIndex::TypeCounts counts = m_index.TypesOf(item);
    std::array<int, 6> steps{};
    double total = 0.0;
    for (std::uint32_t c : counts)
        total += c;
    int given = 0;
    std::size_t largest = 0;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        if (counts[t] == 0)
            continue;
        // Rounding down and the minimum of one step make the sum differ from 72. Counts of 997, 2
        // and 1 get 71, 1 and 1, which is 73.
        steps[t] = std::max(1, int(std::floor(counts[t] * kRingSteps / std::max(1.0, total))));
        given += steps[t];
        if (counts[t] > counts[largest])
            largest = t;
    }
    // The largest type takes up the difference, here 71 - 1 = 70, so that the arcs close the ring
    // exactly and the change shows least.
    steps[largest] += kRingSteps - given;
    const QPointF centre(item.px, item.py);
    const int radius = int(std::lround(item.radius));
    // One byte each for radius, ratio in tenths and the six step counts, which are at most 72.
    // Clusters with equal shares thus use one image, whatever their number of cameras.
    QByteArray key(8, '\0');
    key[0] = char(radius);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    key[1] = char(std::lround(ratio * 10.0));
    for (std::size_t t = 0; t < steps.size(); ++t)
        key[int(t) + 2] = char(steps[t]);
    auto found = m_rings.find(key);
    if (found == m_rings.end()) {
        // Mixes of types and radii are many, so the cache is emptied as a whole when it grows past
        // this size; the rings needed are simply drawn again.
        if (m_rings.size() > 4096)
            m_rings.clear();
        const int size = 2 * radius + 4;
        QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(size / 2.0, size / 2.0);
        const double outer = radius - 0.5;
        const QRectF box(-outer, -outer, 2 * outer, 2 * outer);
        p.setPen(Qt::NoPen);
        // Clockwise from the top, in the order of the type lists, unclassified last.
        int at = 0;
        for (std::size_t t : {1u, 2u, 3u, 4u, 5u, 0u}) {
            if (steps[t] == 0)
                continue;
            p.setBrush(MarkerColour(int(t)));
            // Qt counts pie angles in sixteenths of a degree, from three o'clock and
            // counterclockwise. Starting at 90 puts the first arc at the top and the negative span
            // runs clockwise. A step is 5 degrees, so the integer division is exact.
            p.drawPie(box, (90 - at * 360 / kRingSteps) * 16, -steps[t] * 360 / kRingSteps * 16);
            at += steps[t];
        }
        // The disc covers the middle of the pies and leaves a ring: a radius of 20 gives 19.5
        // outside and 14.5 inside. Small clusters keep a ring of at least 3.5.
        const double inner = outer - std::max(3.5, radius * 0.25);
        p.setPen(QPen(Qt::white, 1.0));
        p.setBrush(kClusterFill);
        p.drawEllipse(QPointF(0, 0), inner, inner);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), outer, outer);
        // The painter has to finish before the image is copied into the cache.
        p.end();
        found = m_rings.insert(key, image);
    }
    DrawSprite(painter, found.value(), centre);
    painter.setPen(Qt::white);
    const QRectF box(centre.x() - item.radius, centre.y() - item.radius, 2 * item.radius,
                     2 * item.radius);
    // The count is written on the frame, not into the cached image, which clusters with other
    // counts share.
    painter.drawText(box, Qt::AlignCenter, CountText(item.count));
}

// Turns camera numbers into positions in the index's order, the terms that items use. Numbers past
// the set are ignored, duplicates count once, and an empty list clears the highlight. The
// positions hold for the order at the time of the call, so a changed order needs a new call.
void MapRenderer::SetHighlight(const std::vector<std::uint32_t>& cameras)
{
    m_highlight.clear();
    if (!cameras.empty()) {
        std::vector<bool> wanted(m_cameras.Size(), false);
        for (std::uint32_t camera : cameras)
            if (camera < wanted.size())
                wanted[camera] = true;
        const std::vector<std::uint32_t>& order = m_index.Order();
        // Walking the order from the start leaves m_highlight sorted, which the binary search in
        // DrawHighlight needs.
        for (std::size_t i = 0; i < order.size(); ++i)
            if (wanted[order[i]])
                m_highlight.push_back(std::uint32_t(i));
    }
}

// A ring in the selection's colour, with a white edge that keeps it apart from any tile,
// around every item holding a highlighted camera, drawn before the items themselves.
void MapRenderer::DrawHighlight(QPainter& painter)
{
    m_highlightedItems.clear();
    if (m_highlight.empty())
        return;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        for (const CameraRange& range : m_items[i].ranges) {
            // Finds the first highlighted position at or after the range's start; it counts if it
            // lies before the range's end. With 3 and 17 highlighted, a range of 5 from 10 finds
            // 17, which is not below 15, so there is no match.
            const auto at = std::lower_bound(m_highlight.begin(), m_highlight.end(), range.first);
            if (at != m_highlight.end() && *at < range.first + range.count) {
                m_highlightedItems.push_back(i);
                break;
            }
        }
    }
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i : m_highlightedItems) {
        const MapItem& item = m_items[i];
        const QPointF centre(item.px, item.py);
        const double r = item.radius + 4.0;
        // The white circle is 5.5 wide and the coloured one over it 3, which leaves 1.25 of white
        // on either side.
        painter.setPen(QPen(Qt::white, 5.5));
        painter.drawEllipse(centre, r, r);
        painter.setPen(QPen(kHighlight, 3.0));
        painter.drawEllipse(centre, r, r);
    }
}

// The length is worked out for the latitude at the canvas's centre, because the Mercator scale
// changes from north to south; elsewhere on the canvas it is approximate.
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
    // The backing takes the wider of bar and text, so a short bar does not leave its caption
    // hanging over the edge.
    painter.drawRect(QRectF(
        x - 4, y - 18, std::max(bar.pixels, double(metrics.horizontalAdvance(bar.text))) + 8, 26));
    painter.setPen(QPen(kOutline, 2.0));
    painter.drawLine(QPointF(x, y), QPointF(x + bar.pixels, y));
    painter.drawLine(QPointF(x, y - 5), QPointF(x, y + 3));
    painter.drawLine(QPointF(x + bar.pixels, y - 5), QPointF(x + bar.pixels, y + 3));
    painter.drawText(QPointF(x + 2, y - 6), bar.text);
}

// Written flush into the bottom right corner as Render's last step, so no other layer of the frame
// covers it. An empty text draws neither box nor words.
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
