// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SystemColours.h"

namespace rq {

namespace {

QColor FromRgbValue(OleColour colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

} // namespace

std::optional<QColor> SystemColour(int index, const QPalette& palette)
{
    const auto role = [&](QPalette::ColorRole r) { return palette.color(QPalette::Active, r); };
    switch (index) {
    case 0:
        return role(QPalette::Midlight); // scroll bar
    case 2:
        return role(QPalette::Highlight); // active caption
    case 4:
        return role(QPalette::Window); // menu
    case 5:
        return role(QPalette::Base); // window
    case 6:
        return role(QPalette::Shadow); // window frame
    case 7:
        return role(QPalette::WindowText); // menu text
    case 8:
        return role(QPalette::Text); // window text
    case 9:
        return role(QPalette::HighlightedText); // caption text
    case 12:
        return role(QPalette::Dark); // application workspace
    case 13:
        return role(QPalette::Highlight); // highlight
    case 14:
        return role(QPalette::HighlightedText); // highlighted text
    case 15:
        return role(QPalette::Button); // button face
    case 16:
        return role(QPalette::Dark); // button shadow
    case 17:
        return palette.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18:
        return role(QPalette::ButtonText); // button text
    case 20:
        return role(QPalette::Light); // button highlight
    case 21:
        return role(QPalette::Shadow); // 3D dark shadow
    case 22:
        return role(QPalette::Midlight); // 3D light
    case 23:
        return role(QPalette::ToolTipText); // info text
    case 24:
        return role(QPalette::ToolTipBase); // info background
    case 26:
        return role(QPalette::Link); // hot-tracked item
    case 29:
        return role(QPalette::Highlight); // menu highlight
    case 30:
        return role(QPalette::Window); // menu bar
    default:
        return std::nullopt;
    }
}

std::optional<QColor> FillColour(OleColour colour, const QPalette& palette)
{
    if (colour & kSystemColourFlag)
        return SystemColour(int(colour & 0x1F), palette);
    return FromRgbValue(colour);
}

std::optional<QColor> TranslateColour(OleColour colour, const QPalette& palette)
{
    const OleColour kind = colour >> 24;
    if (kind == 0x80)
        return SystemColour(int(colour & 0xFF), palette);
    if (kind == 0x00)
        return FromRgbValue(colour);
    return std::nullopt;
}

} // namespace rq
