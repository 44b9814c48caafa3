// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

class QWidget;

namespace rq {

// Verdana at the given size, or the closest sans font present (DejaVu Sans) where Verdana
// is missing.
QFont WindowFont(qreal pointSize = 8.25);

// Gives a window its font; every child widget inherits it.
void ApplyWindowFont(QWidget* window, qreal pointSize = 8.25);

} // namespace rq
