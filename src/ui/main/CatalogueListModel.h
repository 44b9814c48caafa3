// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Catalogue.h"

#include <QAbstractListModel>

namespace rq {

// One of the six catalogue lists as a read-only model. It keeps no copy: every row is read
// from the catalogue, and the window resets the model around each change of its list.
class CatalogueListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    CatalogueListModel(const Catalogue& catalogue, int list, QObject* parent = nullptr);

    int List() const { return m_list; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

private:
    const Catalogue& m_catalogue;
    int m_list;
};

} // namespace rq
