// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/ThemeColours.h"

#include <QApplication>
#include <QGroupBox>
#include <QPalette>

namespace rq {

bool GetThemeGroupBoxColour(QColor& colour)
{
    if (!qApp)
        return false;
    // Group-box titles are drawn with the palette's window text of a group box.
    const QPalette palette = QApplication::palette("QGroupBox");
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    if (!text.isValid())
        return false;
    colour = text;
    return true;
}

} // namespace rq
