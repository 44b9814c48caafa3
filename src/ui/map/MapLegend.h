// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <QFrame>

namespace rq {

// The map's key in the canvas's top right corner: for each of the five camera types its marker,
// its road-sign picture and its caption, then the marker of unclassified cameras (and of the
// lines the export passed over, when the map shows some). It follows the canvas's size.
class MapLegend : public QFrame
{
    Q_OBJECT
public:
    MapLegend(const cNamesClass& names, bool withSkipped, QWidget* canvas);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
};

} // namespace rq
