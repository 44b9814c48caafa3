// SPDX-License-Identifier: GPL-3.0-or-later
// The map window's side of edit mode: where its bar and panel go, and how the window follows
// the cameras as they change.
#include "ui/map/frmMap.h"

#include "ui/common/UiText.h"
#include "ui/map/CameraListModel.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapEditMode.h"

#include <QLabel>
#include <QVBoxLayout>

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
    return m_edit;
}

void frmMap::CamerasChanged()
{
    m_index = CameraIndex(m_cameras.Cameras());
    m_listModel->Refresh();
    m_labelCount->setText(QString::number(m_index.Size()) + QStringLiteral(" ") +
                          ToDisplay(m_names.LabelNumberOfCameras()) + QStringLiteral("(s)"));
    m_canvas->update();
}

void frmMap::ReplaceCameras(MapCameraSet cameras)
{
    m_listModel->SetCameras({});
    m_cameras = std::move(cameras);
    CamerasChanged();
}

} // namespace rq
