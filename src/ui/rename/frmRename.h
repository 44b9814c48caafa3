#pragma once

#include "core/AppState.h"
#include "localisation/cNamesClass.h"

#include <QDialog>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void PlaceBesideEntry();
    void Commit();
    // Whether the window may close.
    bool TryRename(const std::string& oldName, const QString& newText);
    void PutBackOldName(const std::string& oldName);

    QListView* m_mainList;
    int m_row;
    AppState& m_state;
    QLineEdit* m_textFileName = nullptr;
    QPushButton* m_buttonRename = nullptr;
    QPushButton* m_buttonCancel = nullptr;
};

} // namespace rq
