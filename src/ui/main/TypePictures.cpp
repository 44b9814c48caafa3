// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/TypePictures.h"

#include <QPainter>
#include <QSvgRenderer>

#include <array>

namespace rq {

// Draws the SVG picture of a type from 1 to 5 into a square pixmap; another type number gives a
// fully transparent one.
QPixmap TypePicture(int type, int size, qreal devicePixelRatio)
{
    static constexpr std::array<const char*, 6> kResources = {
        "",
        ":/main/resources/Type1Fixed.svg",
        ":/main/resources/Type2RedSpeed.svg",
        ":/main/resources/Type3RedLight.svg",
        ":/main/resources/Type4Section.svg",
        ":/main/resources/Type5Mobile.svg",
    };
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    if (type >= 1 && type <= 5) {
        QSvgRenderer renderer(QString::fromLatin1(kResources[std::size_t(type)]));
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set after painting, because the rectangle above is already in device pixels: size 32 at
    // ratio 1.5 is drawn as 48 pixels and shown as 32.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace rq
