// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <QString>

#include <array>
#include <string_view>

namespace rq {

// The map's captions: keys of the shipped language files, English built in.
struct MapCaption
{
    // Both members are views that own no text: the captions below point at string literals, which
    // last as long as the program, while one built from a temporary string would dangle.
    std::string_view key;
    std::string_view builtIn;
};

namespace map_text {
// clang-format off
inline constexpr MapCaption kTitle{"TitleCameraMap", "Camera Map"};
inline constexpr MapCaption kShowOnMap{"MenuShowOnMap", "Show #on Map"};
inline constexpr MapCaption kShowAll{"ButtonMapShowAll", "Show All"};
inline constexpr MapCaption kTileServer{"ButtonMapTileServer", "Tile Server"};
// The braces are the same placeholders that TileFetcher::UrlOf replaces in an address, so a
// translation has to keep them letter for letter.
inline constexpr MapCaption kTileServerPrompt{"LabelMapTileServer", "Address #of #the map tiles, with {z}, {x} #and {y}; empty #for none"};
inline constexpr MapCaption kColumnFile{"LabelMapColumnFile", "File"};
inline constexpr MapCaption kColumnLine{"LabelMapColumnLine", "Line"};
inline constexpr MapCaption kColumnName{"LabelMapColumnName", "Name"};
inline constexpr MapCaption kColumnType{"LabelMapColumnType", "Type"};
inline constexpr MapCaption kColumnSpeed{"LabelMapColumnSpeed", "Speed"};
inline constexpr MapCaption kColumnDirection{"LabelMapColumnDirection", "Direction"};
inline constexpr MapCaption kSkipped{"LabelMapSkipped", "Skipped"};
// The list kAll below is kept by hand: a caption added here has to be added there as well, or code
// that walks the list misses it.
inline constexpr MapCaption kLegend{"ButtonMapLegend", "Legend"};
// clang-format on

inline constexpr std::array kAll = {
    kTitle,           kShowOnMap,  kShowAll,    kTileServer, kTileServerPrompt,
    kColumnFile,      kColumnLine, kColumnName, kColumnType, kColumnSpeed,
    kColumnDirection, kSkipped,    kLegend};
} // namespace map_text

QString MapCaptionText(const cNamesClass& names, const MapCaption& caption);

} // namespace rq
