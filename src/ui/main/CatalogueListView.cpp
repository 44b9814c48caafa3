// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/CatalogueListView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace rq {

// Lets rows be dragged between list views, with only the list number as payload. The source view
// emits DragStarted, runs the drag and emits DragEnded; the view dropped on checks each event with
// Accepts() and emits Dropped with its own number. No rows move here: that is left to the
// receivers of the signals. Drops are refused until SetDropTarget(true).
CatalogueListView::CatalogueListView(int list, QWidget* parent) : QListView(parent), m_list(list)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    // Rows all have the height of one line; measuring each row would slow down long lists.
    setUniformItemSizes(true);
    SetDropTarget(false);
}

void CatalogueListView::SetDropTarget(bool on)
{
    m_dropTarget = on;
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
}

void CatalogueListView::startDrag(Qt::DropActions)
{
    emit DragStarted(m_list);
    auto* mime = new QMimeData;
    // The number travels as text: list 3 is sent as "3".
    mime->setData(QString::fromLatin1(kMimeType), QByteArray::number(m_list));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec() returns only once the drag is over, so DragEnded comes after Dropped, and after a
    // cancelled drag too.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    emit DragEnded(m_list);
}

bool CatalogueListView::Accepts(const QDropEvent* event) const
{
    return m_dropTarget && event->mimeData() &&
           event->mimeData()->hasFormat(QString::fromLatin1(kMimeType));
}

void CatalogueListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CatalogueListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    // A drop always moves, whatever the keyboard asks for.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CatalogueListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void CatalogueListView::dropEvent(QDropEvent* event)
{
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit Dropped(m_list);
}

void CatalogueListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Without a current row nothing else would mark the focus, so a frame goes around the whole
    // viewport.
    if (!hasFocus() || currentIndex().isValid())
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // A viewport of 100 by 50 gives a frame at 1,1 of 97 by 47.
    option.rect = viewport()->rect().adjusted(1, 1, -2, -2);
    option.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void CatalogueListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Repaints everything, since the frame belongs to no row.
    viewport()->update();
}

void CatalogueListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

} // namespace rq
