// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapLegend.h"

#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "map/CameraIndex.h"
#include "ui/common/TypePictures.h"
#include "ui/common/UiText.h"
#include "ui/map/MapRenderer.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace rq {

namespace {

// Builds the map's key as a column of rows laid over the canvas and keeps it in the top right
// corner. The constructor fills a grid with a marker, a picture where the type has one, and a
// caption, then sizes the frame and calls Place. The markers come from the same PaintMarker that
// the map uses, so key and map agree. Later resizes of the canvas arrive through the event filter,
// which calls Place again.
constexpr int kPictureSize = 22;

// Paints around the origin, since PaintMarker centres its shape there. The pixmap has size times
// ratio real pixels but is drawn on in logical units, so it stays sharp on dense screens.
QPixmap MarkerPicture(int type, bool skipped, qreal ratio)
{
    const double r = CameraIndex::kMarkerRadius;
    const int size = int(2 * r + 4);
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(size / 2.0, size / 2.0);
    PaintMarker(painter, type, skipped, r);
    return pixmap;
}

} // namespace

MapLegend::MapLegend(const cNamesClass& names, bool withSkipped, QWidget* canvas) : QFrame(canvas)
{
    setObjectName(QStringLiteral("MapLegend"));
    setAccessibleName(ToDisplay(names.Caption(map_caption::kLegend)));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    const qreal ratio = canvas->devicePixelRatioF();
    const QString captions[6] = {
        ToDisplay(names.Caption(main_caption::kLabelUnclassifiedDescription)),
        ToDisplay(names.Caption(main_caption::kLabelType1Description)),
        ToDisplay(names.Caption(main_caption::kLabelType2Description)),
        ToDisplay(names.Caption(main_caption::kLabelType3Description)),
        ToDisplay(names.Caption(main_caption::kLabelType4Description)),
        ToDisplay(names.Caption(main_caption::kLabelType5Description))};
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 10, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;
    const auto addRow = [&](int type, bool skipped, const QString& caption) {
        auto* marker = new QLabel(this);
        marker->setObjectName(QStringLiteral("LegendMarker%1%2")
                                  .arg(type)
                                  .arg(skipped ? QStringLiteral("Skipped") : QString()));
        marker->setPixmap(MarkerPicture(type, skipped, ratio));
        grid->addWidget(marker, row, 0, Qt::AlignCenter);
        // Type 0 and the skipped row get no picture; their middle cell stays empty.
        if (type >= 1 && type <= 5 && !skipped) {
            auto* picture = new QLabel(this);
            picture->setObjectName(QStringLiteral("LegendPicture%1").arg(type));
            picture->setPixmap(TypePicture(type, kPictureSize, ratio));
            grid->addWidget(picture, row, 1, Qt::AlignCenter);
        }
        auto* text = new QLabel(caption, this);
        text->setObjectName(QStringLiteral("LegendCaption%1%2")
                                .arg(type)
                                .arg(skipped ? QStringLiteral("Skipped") : QString()));
        text->setTextFormat(Qt::PlainText);
        grid->addWidget(text, row, 2);
        ++row;
    };
    for (int type = 1; type <= 5; ++type)
        addRow(type, false, captions[type]);
    // Entry 0 holds the unclassified caption, so it is added after the loop to come below the five
    // types.
    addRow(0, false, captions[0]);
    if (withSkipped)
        addRow(1, true, ToDisplay(names.Caption(map_caption::kSkipped)));
    grid->setColumnMinimumWidth(1, kPictureSize);
    // The filter is how the frame learns of the canvas's resizes, which do not reach a child by
    // themselves.
    canvas->installEventFilter(this);
    // Must come before Place, which reads the frame's own width.
    adjustSize();
    Place();
}

bool MapLegend::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        Place();
    // The event is passed on, not swallowed, so that the canvas still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

void MapLegend::Place()
{
    const QWidget* canvas = parentWidget();
    // For a canvas 800 wide and a key 200 wide, x is 592. On a canvas narrower than the key, x
    // stops at 0 so that the left side with the markers stays in view.
    move(std::max(0, canvas->width() - width() - 8), 8);
}

} // namespace rq
