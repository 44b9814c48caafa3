// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/duplicates/DuplicatesTexts.h"

#include "ui/common/UiText.h"

namespace rq {

// Looks up the window's texts by key with the built-in English alongside: captions go through
// Caption, messages through Text, and both are decoded for display.
QString DuplicatesCaptionText(const cNamesClass& names, const DuplicatesCaption& caption)
{
    return ToDisplay(names.Caption(caption.key, caption.builtIn));
}

QString DuplicatesMessageText(const cNamesClass& names, const DuplicatesCaption& caption)
{
    return ToDisplay(names.Text(caption.key, caption.builtIn));
}

} // namespace rq
