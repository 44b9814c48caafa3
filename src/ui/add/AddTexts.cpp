// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/add/AddTexts.h"

#include "ui/common/UiText.h"

namespace rq {

// Looks up a caption's three fields in the given names and converts the answer for Qt.
QString AddCaptionText(const cNamesClass& names, const AddCaption& caption)
{
    return ToDisplay(names.Caption(caption.key, caption.builtIn, caption.rule));
}

} // namespace rq
