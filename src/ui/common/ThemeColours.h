// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace rq {

// The text colour of group-box captions in the current style, so labels that act as
// headings look like the frame captions around them. False when the style gives none.
bool GetThemeGroupBoxColour(QColor& colour);

} // namespace rq
