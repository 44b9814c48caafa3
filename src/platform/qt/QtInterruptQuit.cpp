// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtInterruptQuit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace rq {

QtInterruptQuit::QtInterruptQuit()
{
    const int fd = InterruptSignals::WakeDescriptor();
    if (fd < 0)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QtInterruptQuit::OnSignal);
}

QtInterruptQuit::~QtInterruptQuit() = default;

void QtInterruptQuit::OnSignal()
{
    char bytes[16];
    while (::read(InterruptSignals::WakeDescriptor(), bytes, sizeof bytes) > 0) {
    }
    // A modal window's loop leaves too; a pass running inside it sees the signal at its next
    // test and ends first.
    QCoreApplication::exit(128 + InterruptSignals::Caught());
}

} // namespace rq
