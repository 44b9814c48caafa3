// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/RenameCameraFile.h"
#include "localisation/cNamesClass.h"

#include <QDialog>
#include <QMargins>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace rq {

// The small modal tool window that renames the file of one unclassified entry. It sits just
// left of MainList, its text box level with the entry's line, and changes the catalogue (and
// so MainList) directly. Enter commits from any of its controls; Escape leaves.
class frmRename : public QDialog
{
    Q_OBJECT
public:
    // row: the entry of MainList being renamed (a row of catalogue list 0).
    frmRename(QListView* mainList, int row, AppState& state, const cNamesClass& names,
              QWidget* parent = nullptr);

    // Places the window so that its text box is level with the entry's line and its frame ends
    // just left of MainList, for a frame of these widths (zero until the window manager has
    // framed the window). Runs again by itself whenever the frame changes.
    void PlaceBesideEntry(const QMargins& frame);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void PlaceBesideEntry();
    QMargins FrameNow() const;
    void Commit();
    // Whether the window may close.
    bool TryRename(const std::string& oldName, const QString& newText);
    void PutBackOldName(const std::string& oldName);
    void ShowRefusal(RenameRefusal refusal);
    void OnNameEdited(const QString& text);

    QListView* m_mainList;
    int m_row;
    AppState& m_state;
    const cNamesClass& m_names;
    QLineEdit* m_textFileName = nullptr;
    QPushButton* m_buttonRename = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    // Why the last name was refused; shown below the buttons, hidden until then.
    QLabel* m_labelRefusal = nullptr;
    RenameRefusal m_shownRefusal = RenameRefusal::None;
    // From the first refusal on, the reason follows the name as it is typed.
    bool m_checkAsTyped = false;
    // The frame as last seen, to notice when the window manager changes it.
    QMargins m_seenFrame;
};

} // namespace rq
