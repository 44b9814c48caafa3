// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PictureBox.h"

#include <QPainter>

namespace rq {

// Other code draws into the bitmap from Image and then calls Refresh, which paints at once. With
// persistence on, paintEvent copies that bitmap inside the frame. It also fetches it through
// Image, so a resized box gets a bitmap of its new size at the next paint.
PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void PictureBox::SetPersistentImage(bool on)
{
    m_persistent = on;
    // The backing bitmap covers the whole client area, so nothing behind it needs erasing.
    setAttribute(Qt::WA_OpaquePaintEvent, on);
    update();
}

QRect PictureBox::ClientRect() const
{
    return QRect(QPoint(0, 0), contentsRect().size());
}

QImage& PictureBox::Image()
{
    // At least 1 by 1, as a painter cannot draw on a null image.
    const QSize size = contentsRect().size().expandedTo(QSize(1, 1));
    if (m_image.size() != size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(palette().color(backgroundRole()));
        // Old content stays at the top left: growing from 100 to 150 wide leaves 50 columns of
        // background, shrinking cuts off the rest for good.
        if (!m_image.isNull()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, m_image);
        }
        m_image = std::move(image);
    }
    return m_image;
}

void PictureBox::Refresh()
{
    repaint();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_persistent)
        return;
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), Image());
}

} // namespace rq
