// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// What the device formats share of a camera's texts and numbers. Numbers are written by our
// own code (std::to_chars), never through the locale.

// Degrees as OV2 and Sygic hold them: times 100,000, rounded to the nearest.
std::int32_t ScaledDegrees(double degrees);
// Six decimals ("4.500000"), as GPX, KML, GeoJSON and the Garmin CSV take them.
void AppendSixDecimals(std::string& out, double value);
// The shortest decimal form (270, 12.5), as FormatShortestDecimal gives it.
void AppendShortestNumber(std::string& out, double value);
void AppendWholeNumber(std::string& out, int value);

// "A1 north 50": the name, a blank and the speed; the name alone for speed 0, the speed
// alone for an empty name.
void AppendNameWithSpeed(std::string& out, std::string_view name, int speed);

// A CSV field between double quotes, a quote doubled, CR and LF as blanks.
void AppendCsvQuoted(std::string& out, std::string_view text);

// The caption of each camera type (1 to 5, slot 0 unused) as UTF-8, without markup: the
// names of the per-type files, KML folders and GPX types.
using TypeCaptions = std::array<std::string, 6>;
TypeCaptions TypeCaptionsOf(const cNamesClass& names);
// The built-in English captions.
TypeCaptions EnglishTypeCaptions();

// A caption as the base name of a file: "/" and control characters become "-", a name of
// only dots or blanks becomes "Type N".
std::string TypeFileBaseName(std::string_view caption, int type);

// The colour of each type, as the map draws it (0xRRGGBB).
inline constexpr std::array<std::uint32_t, 6> kTypeColours = {0xa0a0a0, 0xffc20e, 0xf58a00,
                                                              0xe3262d, 0x1e1e1e, 0x27a844};

// A type's picture as a 24-bit BMP file: 22 x 22 on white (OV2) or 24 x 24 on magenta, the
// colour Garmin's loaders take as transparent.
std::string_view TypeIcon(int type, int size);

} // namespace rq
