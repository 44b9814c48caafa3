// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace rq::test {

// Closes every results window that opens while it lives, counting them.
class ResultsWindowWatcher
{
public:
    ResultsWindowWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == "frmResults" && modal->isVisible()) {
                ++opened;
                modal->close();
            }
        });
        m_timer.start(5);
    }
    int opened = 0;

private:
    QTimer m_timer;
};

} // namespace rq::test
