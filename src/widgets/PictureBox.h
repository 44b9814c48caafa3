// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>

namespace rq {

// A picture box: a plain surface that other code draws into. With a persistent image its
// drawing goes to a backing bitmap that the box shows whenever it is painted, so a picture
// drawn once stays on screen and a redraw shows the finished image at once, without flicker.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    void SetPersistentImage(bool on);

    // The backing bitmap, the size of the client area; created on first use with the box's
    // background, and kept (content included) across a change of size.
    QImage& Image();
    // The client area in its own coordinates: left and top 0.
    QRect ClientRect() const;
    // Shows the backing bitmap now.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_persistent = false;
};

} // namespace rq
