// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/import/ImportPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace rq {

namespace {

// The frame of the little window and its two panes, in picture pixels.
const QRectF kFrame(3.5, 4.5, 90, 80);
// The halves put a 1-pixel pen on the middle of a pixel, so straight lines stay crisp under
// antialiasing at ratio 1. The title bar shares the frame's top left corner and width.
const QRectF kTitleBar(3.5, 4.5, 90, 12);
// The panes span x 8.5 to 45.5 and 51.5 to 88.5: 5 pixels from the frame on either side and 6
// between them.
const QRectF kLeftPane(8.5, 21.5, 37, 58);
const QRectF kRightPane(51.5, 21.5, 37, 58);

const QColor kFrameColour(70, 90, 120);
const QColor kTitleColour(58, 110, 165);
const QColor kPaneColour(255, 255, 255);
const QColor kSourceColour(90, 120, 160);
const QColor kArrowColour(40, 130, 200);
const QColor kCrossColour(200, 30, 30);
const QColor kTickColour(30, 150, 60);
const QColor kQuestionColour(255, 0, 0);

// Paints from back to front and covers what lies beneath, so it has to run before the sources,
// arrows and marks.
void DrawWindow(QPainter& painter)
{
    painter.setPen(QPen(kFrameColour, 1));
    painter.setBrush(QColor(230, 233, 238));
    painter.drawRoundedRect(kFrame, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTitleColour);
    // Drawn in by half a pixel at the top and sides, so the fill starts inside the frame's outline
    // and does not cover it.
    painter.drawRect(kTitleBar.adjusted(0.5, 0.5, -0.5, 0));
    // The three title-bar buttons.
    painter.setBrush(QColor(235, 240, 248));
    // From right to left: the left edges are at 93.5 - 9 = 84.5, then 77.5 and 70.5, which leaves
    // 2 pixels between the squares.
    for (int i = 0; i < 3; ++i)
        painter.drawRect(QRectF(kTitleBar.right() - 9 - 7 * i, kTitleBar.top() + 3, 5, 5));
    painter.setPen(QPen(QColor(150, 160, 175), 1));
    painter.setBrush(kPaneColour);
    painter.drawRect(kLeftPane);
    painter.drawRect(kRightPane);
}

// A page with a folded corner and a few lines of text: the source files.
void DrawSource(QPainter& painter)
{
    const QRectF page(kLeftPane.left() + 6, kLeftPane.top() + 6, 17, 22);
    const qreal fold = 5;
    QPainterPath outline;
    // The outline cuts off the top right corner; the two lines drawn after it add the inner edges
    // of the fold.
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(kSourceColour, 1));
    painter.setBrush(QColor(245, 248, 252));
    painter.drawPath(outline);
    painter.drawLine(QPointF(page.right() - fold, page.top()),
                     QPointF(page.right() - fold, page.top() + fold));
    painter.drawLine(QPointF(page.right() - fold, page.top() + fold),
                     QPointF(page.right(), page.top() + fold));
    // The lines lie 8, 11.5, 15 and 18.5 below the page's top, under the fold, which ends at 5,
    // and within the height of 22.
    for (int line = 0; line < 4; ++line) {
        const qreal y = page.top() + 8 + 3.5 * line;
        painter.drawLine(QPointF(page.left() + 3, y), QPointF(page.right() - 3, y));
    }
}

// Points from the source towards the target pane.
void DrawArrow(QPainter& painter)
{
    // The middle is at 21.5 + 43 = 64.5 and the head reaches 8 up and down, 56.5 to 72.5, so the
    // arrow stays below the page, which ends at 49.5, and inside the pane.
    const qreal y = kLeftPane.top() + 43;
    const qreal left = kLeftPane.left() + 5;
    const qreal right = kLeftPane.right() - 4;
    QPainterPath arrow;
    arrow.moveTo(left, y - 3);
    arrow.lineTo(right - 9, y - 3);
    arrow.lineTo(right - 9, y - 8);
    arrow.lineTo(right, y);
    arrow.lineTo(right - 9, y + 8);
    arrow.lineTo(right - 9, y + 3);
    arrow.lineTo(left, y + 3);
    arrow.closeSubpath();
    painter.setPen(QPen(kArrowColour.darker(130), 1));
    painter.setBrush(kArrowColour);
    painter.drawPath(arrow);
}

void DrawCross(QPainter& painter, const QRectF& pane)
{
    const QPointF centre = pane.center();
    painter.setPen(QPen(kCrossColour, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-11, -11), centre + QPointF(11, 11));
    painter.drawLine(centre + QPointF(11, -11), centre + QPointF(-11, 11));
}

void DrawTick(QPainter& painter, const QRectF& pane)
{
    const QPointF centre = pane.center();
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-12, 0));
    tick.lineTo(centre + QPointF(-4, 9));
    tick.lineTo(centre + QPointF(12, -11));
    painter.setPen(QPen(kTickColour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills an open path, so without this the brush left by DrawWindow would fill
    // the area between the tick's arms.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

void DrawQuestionMark(QPainter& painter, const QRectF& pane)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Set in pixels, not points, so the mark keeps its proportion to the pane whatever the
    // screen's resolution.
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kQuestionColour);
    painter.drawText(pane, Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

QPixmap DrawImportPicture(ImportPicture picture, qreal devicePixelRatio)
{
    // A ratio of zero or less counts as 1, so the pixmap does not end up empty.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded to the nearest pixel: at a ratio of 1.5, 97 gives 145.5 and becomes 146, 89 gives
    // 133.5 and becomes 134.
    QPixmap pixmap(int(kImportPictureWidth * ratio + 0.5), int(kImportPictureHeight * ratio + 0.5));
    // Must be set before the painter is opened. The painter then scales by it, and the helpers can
    // draw in the same 97 by 89 units at every ratio.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined; clearing it also leaves the border around the little
    // window transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawWindow(painter);
    // Marks come after the source and arrow so that they lie on top. A value outside the enum
    // would leave the bare window.
    switch (picture) {
    case ImportPicture::NoDelete:
        DrawSource(painter);
        DrawArrow(painter);
        break;
    case ImportPicture::Delete:
        DrawSource(painter);
        DrawArrow(painter);
        DrawCross(painter, kRightPane);
        break;
    case ImportPicture::Finished:
        DrawTick(painter, kLeftPane);
        DrawTick(painter, kRightPane);
        break;
    case ImportPicture::Incomplete:
        DrawTick(painter, kLeftPane);
        DrawQuestionMark(painter, kRightPane);
        break;
    }
    return pixmap;
}

} // namespace rq
