// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Catalogue.h"
#include "ui/common/UiText.h"

#include <QAbstractListModel>

namespace rq::test {

// The unclassified list as the main window shows it: row i is catalogue list 0 entry i, and
// the model resets around every change the catalogue announces.
class MainListModel : public QAbstractListModel, public ICatalogueObserver
{
public:
    explicit MainListModel(Catalogue& catalogue) : m_catalogue(catalogue)
    {
        m_catalogue.SetObserver(this);
    }
    ~MainListModel() override { m_catalogue.SetObserver(nullptr); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_catalogue.List(0).Size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        return ToDisplay(m_catalogue.List(0).At(static_cast<std::size_t>(index.row())).name);
    }
    void ListAboutToChange(int list) override
    {
        if (list == 0)
            beginResetModel();
    }
    void ListChanged(int list) override
    {
        if (list == 0)
            endResetModel();
    }

private:
    Catalogue& m_catalogue;
};

} // namespace rq::test
