// SPDX-License-Identifier: GPL-3.0-or-later
// "Show on Map": the selected camera files of a list on the map window.
#include "ui/main/frmMain.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "localisation/captions/AddCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "map/MapCameras.h"
#include "platform/AsciiText.h"
#include "ui/common/UiText.h"
#include "ui/main/CatalogueListView.h"
#include "ui/map/MapEditMode.h"
#include "ui/map/frmMap.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace rq {

// A collection file the map's Save made: it joins the type list its name classifies it into
// (as the map gave its cameras that type), unless a list already holds it.
void frmMain::OnCameraFilesSaved(const QStringList&, const QStringList& created)
{
    for (const QString& path : created) {
        const std::string fileName =
            PathFromQString(path).substr(PathFromQString(path).rfind('/') + 1);
        bool listed = false;
        for (int list = 0; list <= 5 && !listed; ++list) {
            for (const CatalogueEntry& entry : m_state.catalogue.List(list).Entries())
                listed = listed || EqualsIgnoringCase(entry.fileName, fileName);
        }
        if (listed)
            continue;
        int type = 0;
        for (const int t : CameraTypes()) {
            if (fileName.rfind(std::string(kCameraTypeNames[t]) + "_Camera_", 0) == 0)
                type = t;
        }
        m_state.catalogue.Insert(type, {fileName.substr(0, fileName.size() - 4), fileName});
    }
    UpdateControlStates(false);
}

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
        if (files.empty())
            return;
        frmMap* map = ShowCamerasOnMap(this, files, *m_state.settings, m_names, m_store);
        // Like Import, editing leaves the demonstration tree as shipped.
        if (!GetUserFlag(m_store, kSettingDemoMode)) {
            MapEditMode* edit =
                map->EnableEditing({CameraFolder(m_state), m_state.settings, m_trash});
            connect(edit, &MapEditMode::FilesSaved, this, &frmMain::OnCameraFilesSaved);
            map->EnableAddFromOsm(ToDisplay(m_names.Caption(add_caption::kButtonAddFromOsm)));
            connect(map, &frmMap::AddFromOsmAsked, this, &frmMain::OnAddFromOsm);
        }
    };
    // A double-click on an entry has no other meaning in these lists.
    connect(view, &QAbstractItemView::doubleClicked, this, show);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, list, view, show](QPoint at) {
        QMenu menu(this);
        QAction* action = menu.addAction(ToDisplay(m_names.Caption(map_caption::kShowOnMap)));
        action->setObjectName(QStringLiteral("MenuShowOnMap"));
        action->setEnabled(view->selectionModel()->hasSelection());
        // The added files join the unclassified list: its menu offers the area add, which the
        // command row has no room for.
        QAction* osm = nullptr;
        if (list == Catalogue::kMainList) {
            osm = menu.addAction(ToDisplay(m_names.Caption(add_caption::kButtonAddFromOsm)));
            osm->setObjectName(QStringLiteral("MenuAddFromOsm"));
            osm->setEnabled(!GetUserFlag(m_store, kSettingDemoMode));
        }
        QAction* chosen = menu.exec(view->viewport()->mapToGlobal(at));
        if (chosen == action)
            show();
        else if (chosen != nullptr && chosen == osm)
            OnAddFromOsm({});
    });
}

} // namespace rq
