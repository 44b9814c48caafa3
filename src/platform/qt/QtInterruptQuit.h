// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterruptSignals.h"

#include <QObject>

class QSocketNotifier;

namespace rq {

// For the window program: while it lives, SIGINT, SIGTERM and SIGHUP make every event loop
// of the application leave, once a pass under way has seen the signal (through
// InterruptSignals::Caught) and ended the way a failure does. After the main event loop has
// returned and the windows are gone, main calls InterruptSignals::EndIfCaught.
class QtInterruptQuit : public QObject
{
public:
    QtInterruptQuit();
    ~QtInterruptQuit() override;

private:
    void OnSignal();

    InterruptSignals m_signals;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace rq
