// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rename/RenameSelectedFile.h"

#include "core/RenameCameraFile.h"
#include "ui/common/UiText.h"
#include "ui/rename/frmRename.h"

#include <QItemSelectionModel>
#include <QListView>

namespace rq {

// Takes the list's selection through a row number to a catalogue entry, and opens the modal rename
// window only if that entry's file is found.
void RenameSelectedFile(QWidget* mainWindow, QListView* mainList, AppState& state,
                        const cNamesClass& names, IDialogs& dialogs)
{
    if (!mainList || !mainList->selectionModel())
        return;
    const QModelIndexList selected = mainList->selectionModel()->selectedRows();
    // No selection or several rows end the command silently, as a rename needs exactly one name.
    if (selected.size() != 1)
        return;
    const int row = selected.front().row();
    const CatalogueList& list = state.catalogue.List(Catalogue::kMainList);
    // The view's row is checked against the catalogue before it is used as an index, since the two
    // are separate objects.
    if (row < 0 || static_cast<std::size_t>(row) >= list.Size())
        return;
    const CatalogueEntry& entry = list.At(static_cast<std::size_t>(row));

    if (!FindEntryFile(state, entry)) {
        dialogs.ShowExclamation(mainWindow, QStringLiteral("Rename Speed Camera File"),
                                QStringLiteral("Error renaming ") + ToDisplay(entry.name) +
                                    QStringLiteral(".asc: The system cannot find the file "
                                                   "specified.          "));
        return;
    }
    // The window gets the row, not the entry, because a successful rename can change both.
    frmRename window(mainList, row, state, names, mainWindow);
    window.exec();
}

} // namespace rq
