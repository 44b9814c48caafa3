// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace rq {

// Closes descriptors on a thread of its own. The last close of a large file whose name is
// already gone waits until the data on its way to the disk is written (about 100 ms for
// 100 MB here): an export given up should not keep whoever stopped it waiting for that.
// Every descriptor handed over is closed before the program ends (the closing thread is
// joined as static objects go); without a thread to be had, or with helper threads not
// allowed (AllowHelperThreads), the descriptor is closed at once.
void CloseLater(int fd);

// Waits until every descriptor handed over so far is closed.
void WaitForDeferredCloses();

} // namespace rq
