// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>

namespace rq {

// The road sign of camera type 1 to 5 (the main window's type lists, the map's legend), drawn from
// its SVG resource at the given size in device-independent pixels, sharp on the screen's pixel
// ratio.
QPixmap TypePicture(int type, int size, qreal devicePixelRatio);

} // namespace rq
