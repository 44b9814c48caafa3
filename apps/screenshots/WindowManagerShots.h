// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace rq {

// On an X11 display with a window manager: pictures of the screen around the main, rename,
// import and export windows with the frames and title bars the window manager drew, and the
// check that the rename box's text box is level with the selected entry once the frame is
// there. Nothing on other platforms. False when a picture failed or the box is misplaced.
bool SaveWindowManagerShots(const std::string& programFolder, const std::string& language,
                            const QString& outputFolder);

} // namespace rq
