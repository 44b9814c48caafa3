// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapTexts.h"

#include "ui/common/UiText.h"

namespace rq {

// Hands a caption's key and built-in text to the names object and converts the answer with
// ToDisplay.
QString MapCaptionText(const cNamesClass& names, const MapCaption& caption)
{
    return ToDisplay(names.Caption(caption.key, caption.builtIn));
}

} // namespace rq
