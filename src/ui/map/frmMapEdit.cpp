// SPDX-License-Identifier: GPL-3.0-or-later
// The map window's side of edit mode: where its bar and panel go, and how the window follows
// the cameras as they change.
#include "ui/map/frmMap.h"

#include "localisation/captions/ImportCaptions.h"
#include "ui/common/UiText.h"
#include "ui/map/CameraListModel.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapEditMode.h"

#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace rq {

MapEditMode* frmMap::EnableEditing(const MapEditContext& context)
{
    if (m_edit)
        return m_edit;
    m_edit = new MapEditMode(*this, m_names, context);
    // Below the map's own buttons: the edit buttons, then the panel while edit mode is on.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        column->insertWidget(1, m_edit->Bar());
        column->insertWidget(2, m_edit->Panel());
    }
    // Made after the map and its list, they came last in the tab order: Tab runs down the
    // window as it stands, the map's buttons, the edit buttons, the panel, the map, the list.
    const auto focusable = [](QWidget* container) {
        std::vector<QWidget*> found;
        for (QWidget* w = container->nextInFocusChain(); container->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                found.push_back(w);
        return found;
    };
    std::vector<QWidget*> order = focusable(m_edit->Bar());
    for (QWidget* w : focusable(m_edit->Panel()))
        order.push_back(w);
    QWidget* previous = m_canvas->previousInFocusChain();
    for (QWidget* w : order) {
        setTabOrder(previous, w);
        previous = w;
    }
    setTabOrder(previous, m_canvas);
    setTabOrder(m_canvas, m_list);
    return m_edit;
}

void frmMap::CamerasChanged()
{
    m_index = CameraIndex(m_cameras.Cameras());
    m_listModel->Refresh();
    m_labelCount->setText(QString::number(m_index.Size()) + QStringLiteral(" ") +
                          ToDisplay(m_names.Caption(import_caption::kLabelNumberOfCameras)) +
                          QStringLiteral("(s)"));
    m_canvas->IndexChanged();
}

void frmMap::AddFiles(const std::vector<MapFile>& files, const cSettingsClass& settings)
{
    if (files.empty())
        return;
    MapCameraSet added;
    LoadMapCameras(files, settings, added);
    m_cameras.Append(std::move(added));
    CamerasChanged();
}

void frmMap::ReplaceCameras(MapCameraSet cameras)
{
    m_listModel->SetCameras({});
    m_cameras = std::move(cameras);
    CamerasChanged();
}

} // namespace rq
