// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"
#include "map/MapCameras.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace rq {

// The cameras of a clicked marker or cluster: file, line, name, type, speed and direction
// (in words: "one way, 180°"; DirType and Direction as the export writes them when they say
// nothing the words know, and in the tooltip).
class CameraListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { File, Line, Name, Type, Speed, Direction, kColumns };

    CameraListModel(const MapCameraSet& cameras, const cNamesClass& names,
                    QObject* parent = nullptr);

    void SetCameras(std::vector<std::uint32_t> cameras);
    // The camera of a row, if there is one.
    std::optional<std::uint32_t> CameraAt(int row) const;
    // After an edit: the rows show the cameras as they are now, deleted ones left out.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const MapCameraSet& m_cameras;
    std::vector<std::uint32_t> m_rows;
    QStringList m_headers;
    QStringList m_typeNames; // 0 unclassified, 1 to 5
    QString m_skipped;
    QString m_directionAll, m_directionOneWay, m_directionBothWays;
};

} // namespace rq
