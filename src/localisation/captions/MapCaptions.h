// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::map_caption {

// The map window: its list, legend, tile server and notices.
// clang-format off
// A camera's direction in the map's list: DirType 0, 1 and 2.
inline constexpr CaptionKey kDirectionAll{"LabelDirectionAll", "all", CaptionForm::Verbatim};
inline constexpr CaptionKey kDirectionOneWay{"LabelDirectionOneWay", "one way, %1°", CaptionForm::Verbatim};
inline constexpr CaptionKey kDirectionBothWays{"LabelDirectionBothWays", "both ways, %1°/%2°", CaptionForm::Verbatim};
// The map's notice while tiles cannot be had; the reason follows.
inline constexpr CaptionKey kMapTilesFailed{"MessageMapTilesFailed", "Map tiles could not be loaded:", CaptionForm::Verbatim};
// A tile server address other than http:// or https:// (a file:// one would read whatever
// stands there): refused in the Tile Server dialog, the address after it, and said in the
// map's notice when the stored one is such.
inline constexpr CaptionKey kMapTileServerRefused{"MessageMapTileServerRefused", "The tile server was not changed:", CaptionForm::Verbatim};
inline constexpr CaptionKey kMapTileAddressNotWeb{"MessageMapTileAddressNotWeb", "only an address that begins with http:// or https:// can serve map tiles.", CaptionForm::Verbatim};
inline constexpr CaptionKey kTitle{"TitleCameraMap", "Camera Map"};
inline constexpr CaptionKey kShowOnMap{"MenuShowOnMap", "Show #on Map"};
inline constexpr CaptionKey kShowAll{"ButtonMapShowAll", "Show All"};
inline constexpr CaptionKey kTileServer{"ButtonMapTileServer", "Tile Server"};
inline constexpr CaptionKey kTileServerPrompt{"LabelMapTileServer", "Address #of #the map tiles, with {z}, {x} #and {y}; empty #for none"};
inline constexpr CaptionKey kColumnFile{"LabelMapColumnFile", "File"};
inline constexpr CaptionKey kColumnLine{"LabelMapColumnLine", "Line"};
inline constexpr CaptionKey kColumnName{"LabelMapColumnName", "Name"};
inline constexpr CaptionKey kColumnType{"LabelMapColumnType", "Type"};
inline constexpr CaptionKey kColumnSpeed{"LabelMapColumnSpeed", "Speed"};
inline constexpr CaptionKey kColumnDirection{"LabelMapColumnDirection", "Direction"};
inline constexpr CaptionKey kSkipped{"LabelMapSkipped", "Skipped"};
inline constexpr CaptionKey kLegend{"ButtonMapLegend", "Legend"};
// clang-format on

inline constexpr std::array kTable = {kDirectionAll,
                                      kDirectionOneWay,
                                      kDirectionBothWays,
                                      kMapTilesFailed,
                                      kMapTileServerRefused,
                                      kMapTileAddressNotWeb,
                                      kTitle,
                                      kShowOnMap,
                                      kShowAll,
                                      kTileServer,
                                      kTileServerPrompt,
                                      kColumnFile,
                                      kColumnLine,
                                      kColumnName,
                                      kColumnType,
                                      kColumnSpeed,
                                      kColumnDirection,
                                      kSkipped,
                                      kLegend};

} // namespace rq::map_caption
