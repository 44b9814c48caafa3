// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/CatalogueListModel.h"

#include "ui/common/UiText.h"

namespace rq {

// Serves one catalogue list to a view: rowCount() bounds what data() will read, and the flags let
// a row be selected and dragged but neither edited nor dropped on.
CatalogueListModel::CatalogueListModel(const Catalogue& catalogue, int list, QObject* parent)
    : QAbstractListModel(parent), m_catalogue(catalogue), m_list(list)
{
}

int CatalogueListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_catalogue.List(m_list).Size());
}

QVariant CatalogueListModel::data(const QModelIndex& index, int role) const
{
    // The count is asked afresh, so a row beyond the list's present end gives an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const CatalogueEntry& entry = m_catalogue.List(m_list).At(std::size_t(index.row()));
        return role == Qt::DisplayRole ? ToDisplay(entry.name) : ToDisplay(entry.fileName);
    }
    return {};
}

Qt::ItemFlags CatalogueListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace rq
