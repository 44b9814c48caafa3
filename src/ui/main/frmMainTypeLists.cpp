// SPDX-License-Identifier: GPL-3.0-or-later
// Manual classification: selections in the six lists, the add and remove buttons, and the
// drag and drop between the lists.
#include "ui/main/frmMain.h"

#include "ui/main/CatalogueListModel.h"
#include "ui/main/CatalogueListView.h"

#include <QItemSelection>
#include <QItemSelectionModel>

#include <vector>

namespace rq {

namespace {
std::vector<std::size_t> SelectedPositions(const QListView& view)
{
    std::vector<std::size_t> positions;
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        positions.push_back(std::size_t(index.row()));
    return positions;
}
} // namespace

void frmMain::MoveSelectedEntries(int source, int target)
{
    const std::vector<std::size_t> positions = SelectedPositions(*View(source));
    if (!positions.empty())
        m_state.catalogue.Move(source, target, positions);
    // Also when nothing moved: earlier results are withdrawn and the buttons recomputed.
    UpdateControlStates(true);
}

void frmMain::OnAddClick(int type)
{
    MoveSelectedEntries(Catalogue::kMainList, type);
}

void frmMain::OnRemoveClick(int)
{
    // Every type list gives its selection back, whichever remove button was pressed.
    for (int u = 1; u <= 5; ++u)
        MoveSelectedEntries(u, Catalogue::kMainList);
}

void frmMain::SetDropTargets(bool on)
{
    for (CatalogueListView* view : m_lists)
        view->SetDropTarget(on);
}

void frmMain::BeginListDrag(int list)
{
    m_dragSource = list;
    SetDropTargets(true);
}

void frmMain::DropOnList(int list)
{
    if (list != m_dragSource)
        MoveSelectedEntries(m_dragSource, list);
}

void frmMain::EndListDrag()
{
    SetDropTargets(false);
}

void frmMain::OnListSelectionChanged(int list)
{
    if (m_listChangeDepth > 0)
        return;
    if (!m_suppressListClick)
        ClearOtherSelections(list);
    m_suppressListClick = false;
    UpdateRenameButton();
    UpdateListCounts();
}

void frmMain::ClearOtherSelections(int list)
{
    for (int other : {Catalogue::kMainList, 1, 2, 3, 4, 5}) {
        QItemSelectionModel* selection = View(other)->selectionModel();
        if (other == list || !selection->hasSelection())
            continue;
        // The cleared list reports its change at once; the flag keeps that report from
        // starting another round of clearing.
        m_suppressListClick = true;
        selection->clearSelection();
        m_suppressListClick = false;
    }
}

void frmMain::ListAboutToChange(int list)
{
    // A reset loses the selection; the entries that stay in the list keep theirs.
    ++m_listChangeDepth;
    std::set<std::string>& kept = m_keptSelection[std::size_t(list)];
    kept.clear();
    const CatalogueList& entries = m_state.catalogue.List(list);
    for (const QModelIndex& index : View(list)->selectionModel()->selectedRows()) {
        if (std::size_t(index.row()) < entries.Size())
            kept.insert(entries.At(std::size_t(index.row())).fileName);
    }
    m_models[std::size_t(list)]->BeginReset();
}

void frmMain::ListChanged(int list)
{
    m_models[std::size_t(list)]->EndReset();
    std::set<std::string>& kept = m_keptSelection[std::size_t(list)];
    if (!kept.empty()) {
        QItemSelection selection;
        const CatalogueList& entries = m_state.catalogue.List(list);
        CatalogueListModel* model = m_models[std::size_t(list)];
        for (std::size_t row = 0; row < entries.Size(); ++row) {
            if (kept.count(entries.At(row).fileName) > 0) {
                const QModelIndex index = model->index(int(row));
                selection.select(index, index);
            }
        }
        View(list)->selectionModel()->select(selection, QItemSelectionModel::Select);
        kept.clear();
    }
    --m_listChangeDepth;
    if (m_listChangeDepth == 0) {
        UpdateRenameButton();
        UpdateListCounts();
    }
}

} // namespace rq
