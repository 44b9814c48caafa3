// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

#include <vector>

class QWidget;

namespace rq {

// Creates a control with its documented name at its documented place.
template <typename T>
T* MakeControl(QWidget* parent, const QString& name, int x, int y, int width, int height)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, width, height);
    return widget;
}

// Gives every control whose caption does not fit at the window font a slightly smaller font
// (down to 6.5 pt) rather than cutting the caption; the others inherit the window font again.
// Handles buttons, check boxes, option buttons, labels and group boxes.
void FitCaptions(const std::vector<QWidget*>& controls, const QFont& windowFont);

} // namespace rq
