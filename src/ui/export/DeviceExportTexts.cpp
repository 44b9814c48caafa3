// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/DeviceExportTexts.h"

#include "ui/common/UiText.h"

namespace rq {

// Looks up a device caption's key with its built-in English as the second argument, then converts
// the result to a QString for display.
QString DeviceCaptionText(const cNamesClass& names, const DeviceCaption& caption)
{
    return ToDisplay(names.Caption(caption.key, caption.builtIn));
}

QString DeviceMessageText(const cNamesClass& names, const DeviceCaption& caption)
{
    return ToDisplay(names.Text(caption.key, caption.builtIn));
}

} // namespace rq
