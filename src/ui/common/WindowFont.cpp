// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/WindowFont.h"

#include <QFontDatabase>
#include <QWidget>

namespace rq {

// Picks the window font, trying Verdana, then DejaVu Sans, then the generic "Sans Serif". The
// installed families are searched only on the first call; the size is applied on each.
QFont WindowFont(qreal pointSize)
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& candidate :
             {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}) {
            if (families.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        return QStringLiteral("Sans Serif");
    }();
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The window must not be null.
void ApplyWindowFont(QWidget* window, qreal pointSize)
{
    window->setFont(WindowFont(pointSize));
}

} // namespace rq
