// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace rq {

// What the title bar of a window may offer beyond moving it.
enum class TitleBarButtons { None, Close };

// Makes an X11 window manager offer only what the window allows. Qt tells the window manager
// "every function" when a window asks for no title-bar button at all, so a tool window or the
// export progress window would get minimise, maximise and close buttons all the same. Call it
// from showEvent, after the native window exists and before it is mapped. Does nothing on other
// platforms, whose title bars follow the window flags.
void LimitTitleBarButtons(QWidget* window, TitleBarButtons buttons);

} // namespace rq
