// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/CameraListModel.h"

#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "map/CameraDirection.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/UiText.h"

namespace rq {

// Serves a table of cameras from a list of camera numbers, looking the text of a cell up in the
// shared camera set when the view asks for it. Captions become display text once, at construction,
// and data() picks from them. SetCameras() fills the rows, CameraAt() turns a row back into a
// camera number, and Refresh() has to follow an edit so that rows of removed cameras go. The set
// is held by reference and must outlive the model.
CameraListModel::CameraListModel(const MapCameraSet& cameras, const cNamesClass& names,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_cameras(cameras)
{
    using namespace map_caption;
    // Same order as the Column enum, because headerData() uses the section number as the position
    // in this list.
    for (const CaptionKey& c :
         {kColumnFile, kColumnLine, kColumnName, kColumnType, kColumnSpeed, kColumnDirection})
        m_headers << ToDisplay(names.Caption(c));
    // The position in this list is the type number that data() looks up, so the order must not
    // change.
    m_typeNames << ToDisplay(names.Caption(main_caption::kLabelUnclassifiedDescription))
                << ToDisplay(names.Caption(main_caption::kLabelType1Description))
                << ToDisplay(names.Caption(main_caption::kLabelType2Description))
                << ToDisplay(names.Caption(main_caption::kLabelType3Description))
                << ToDisplay(names.Caption(main_caption::kLabelType4Description))
                << ToDisplay(names.Caption(main_caption::kLabelType5Description));
    m_skipped = ToDisplay(names.Caption(kSkipped));
    m_directionAll = Said(names, map_caption::kDirectionAll);
    m_directionOneWay = Said(names, map_caption::kDirectionOneWay);
    m_directionBothWays = Said(names, map_caption::kDirectionBothWays);
}

void CameraListModel::SetCameras(std::vector<std::uint32_t> cameras)
{
    // The numbers are stored unchecked, and data() indexes the set with them directly: each must
    // be below the set's size.
    beginResetModel();
    m_rows = std::move(cameras);
    endResetModel();
}

std::optional<std::uint32_t> CameraListModel::CameraAt(int row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return std::nullopt;
    return m_rows[std::size_t(row)];
}

void CameraListModel::Refresh()
{
    beginResetModel();
    // The size test comes first, since a number past the end has no flags to read. The reset
    // around it also makes views read the remaining rows again, as their texts may have changed.
    std::erase_if(m_rows, [this](std::uint32_t camera) {
        return camera >= m_cameras.Size() ||
               (m_cameras.Cameras()[camera].flags & MapCamera::kRemoved) != 0;
    });
    endResetModel();
}

int CameraListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CameraListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CameraListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MapCamera& camera = m_cameras.Cameras()[m_rows[std::size_t(index.row())]];
    if (role == Qt::TextAlignmentRole)
        return index.column() == Line || index.column() == Speed
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    // Answered before the display role is singled out below, or the tooltip would never be
    // reached.
    if (role == Qt::ToolTipRole && index.column() == Direction) {
        const MapCameraText text = m_cameras.TextOf(camera);
        return ToDisplay(text.dirType) + QStringLiteral(", ") + ToDisplay(text.direction);
    }
    if (role != Qt::DisplayRole)
        return {};
    const MapCameraText text = m_cameras.TextOf(camera);
    switch (index.column()) {
    case File:
        return ToDisplay(m_cameras.FileOf(camera).name);
    case Line:
        return QString::number(camera.line);
    case Name: {
        // The name as split keeps its quotes; the list shows what is between them.
        std::string_view name = text.name;
        // At least two characters, so that a lone quote isn't taken for both ends. "A1" in quotes
        // gives A1, and a pair of quotes gives an empty name.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        return ToDisplay(name);
    }
    case Type: {
        // value() gives an empty string for a type outside the list instead of failing.
        QString type = m_typeNames.value(camera.type);
        if (camera.flags & MapCamera::kSkipped)
            type += QStringLiteral(" (") + m_skipped + QStringLiteral(")");
        return type;
    }
    case Speed:
        return ToDisplay(m_cameras.FileOf(camera).speedText);
    case Direction: {
        const CameraDirection d = DescribeDirection(text.dirType, text.direction);
        switch (d.kind) {
        case CameraDirection::Kind::All:
            return m_directionAll;
        case CameraDirection::Kind::OneWay:
            return m_directionOneWay.arg(d.degrees);
        case CameraDirection::Kind::BothWays:
            return m_directionBothWays.arg(d.degrees).arg(d.opposite);
        // Directions without a wording fall through to the two raw texts, as in the tooltip.
        case CameraDirection::Kind::Other:
            break;
        }
        return ToDisplay(text.dirType) + QStringLiteral(", ") + ToDisplay(text.direction);
    }
    default:
        return {};
    }
}

QVariant CameraListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace rq
