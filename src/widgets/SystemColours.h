// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <optional>

namespace rq {

// Colours in the platform's 32-bit form: with the top bit clear a red-green-blue value
// 0x00BBGGRR; with the top bit set, 0x800000nn names the system colour with index nn.
using OleColour = std::uint32_t;

inline constexpr OleColour kSystemColourFlag = 0x80000000u;
// Names no system colour: an area of this colour is left as it is.
inline constexpr OleColour kNoColour = 0xFFFFFFFFu;

inline constexpr OleColour kSysWindow = 0x80000005u;
inline constexpr OleColour kSysWindowText = 0x80000008u;
inline constexpr OleColour kSysHighlight = 0x8000000Du;
inline constexpr OleColour kSysHighlightText = 0x8000000Eu;
inline constexpr OleColour kSysButtonFace = 0x8000000Fu;
inline constexpr OleColour kSysButtonShadow = 0x80000010u;
inline constexpr OleColour kSysButtonText = 0x80000012u;
inline constexpr OleColour kSysButtonHighlight = 0x80000014u;

constexpr OleColour RgbColour(int red, int green, int blue)
{
    return OleColour(red & 0xFF) | (OleColour(green & 0xFF) << 8) | (OleColour(blue & 0xFF) << 16);
}

// The palette colour that stands for a system colour index; nullopt for an index that names
// no colour here.
std::optional<QColor> SystemColour(int index, const QPalette& palette);

// The colour an area is filled with: system colours by the low five bits of their index (as
// the platform's stock brushes are chosen), plain values as they are. nullopt fills nothing.
std::optional<QColor> FillColour(OleColour colour, const QPalette& palette);

// A colour value, a system colour reference included, as a red-green-blue colour; nullopt
// when the value is no valid colour (the translation fails).
std::optional<QColor> TranslateColour(OleColour colour, const QPalette& palette);

} // namespace rq
