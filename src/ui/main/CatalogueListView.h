// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

namespace rq {

// A catalogue list: sorted by its model, extended selection, and a drag source of its own.
// It accepts drops only while the window has switched it to a drop target, which it does
// for the six lists while a drag from one of them is under way. The drag carries nothing
// that is read: the window moves the drag source's current selection.
class CatalogueListView : public QListView
{
    Q_OBJECT
public:
    static constexpr const char* kMimeType = "application/x-radarquill-catalogue-drag";

    // list: 0 for MainList, t for TypeList(t).
    explicit CatalogueListView(int list, QWidget* parent = nullptr);

    int List() const { return m_list; }
    void SetDropTarget(bool on);

signals:
    void DragStarted(int list);
    void DragEnded(int list);
    void Dropped(int list);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A list with the focus but no current entry (an empty one) shows the focus around its
    // whole area, so the keyboard user sees where the focus is.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Accepts(const QDropEvent* event) const;

    int m_list;
    bool m_dropTarget = false;
};

} // namespace rq
