// SPDX-License-Identifier: GPL-3.0-or-later
// "Show on Map": the selected camera files of a list on the map window.
#include "ui/main/frmMain.h"

#include "map/MapCameras.h"
#include "ui/main/CatalogueListView.h"
#include "ui/map/MapTexts.h"
#include "ui/map/frmMap.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace rq {

void frmMain::ConnectShowOnMap(int list)
{
    CatalogueListView* view = View(list);
    const auto show = [this, list, view] {
        std::vector<MapFile> files;
        QModelIndexList rows = view->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end());
        const CatalogueList& entries = m_state.catalogue.List(list);
        for (const QModelIndex& row : rows)
            if (std::size_t(row.row()) < entries.Size())
                files.push_back(MapFileOfEntry(m_state, entries.At(std::size_t(row.row())), list));
        if (!files.empty())
            ShowCamerasOnMap(this, files, *m_state.settings, m_names, m_store);
    };
    // A double-click on an entry has no other meaning in these lists.
    connect(view, &QAbstractItemView::doubleClicked, this, show);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, show](QPoint at) {
        QMenu menu(this);
        QAction* action = menu.addAction(MapCaptionText(m_names, map_text::kShowOnMap));
        action->setObjectName(QStringLiteral("MenuShowOnMap"));
        action->setEnabled(view->selectionModel()->hasSelection());
        if (menu.exec(view->viewport()->mapToGlobal(at)) == action)
            show();
    });
}

} // namespace rq
