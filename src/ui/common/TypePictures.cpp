// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/TypePictures.h"

#include <QPainter>
#include <QSvgRenderer>

#include <array>

// The pictures are linked into a static library: its resources are registered by hand, once.
static void InitTypePictures()
{
    // This macro cannot be used inside a namespace, so the function stays outside rq.
    Q_INIT_RESOURCE(TypePictures);
}

namespace rq {

QPixmap TypePicture(int type, int size, qreal devicePixelRatio)
{
    static constexpr std::array<const char*, 6> kResources = {
        "",
        ":/pictures/resources/Type1Fixed.svg",
        ":/pictures/resources/Type2RedSpeed.svg",
        ":/pictures/resources/Type3RedLight.svg",
        ":/pictures/resources/Type4Section.svg",
        ":/pictures/resources/Type5Mobile.svg",
    };
    // A static local is initialised once, on the first call, before any picture is loaded.
    static const bool registered = (InitTypePictures(), true);
    (void)registered;
    // Size 16 at ratio 1.5 gives 24 real pixels.
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    // The range check keeps the index inside the array; another type yields a fully transparent
    // picture.
    if (type >= 1 && type <= 5) {
        QSvgRenderer renderer(QString::fromLatin1(kResources[std::size_t(type)]));
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set after painting, so the drawing above works in real pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace rq
