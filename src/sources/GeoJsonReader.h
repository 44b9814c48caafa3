// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <cstddef>
#include <string_view>

namespace rq {

// Every Point feature of a GeoJSON file (a FeatureCollection, or one Feature) as a camera,
// read as a stream: one feature at a time is held. Properties: `type` 1 to 5 (or a type name
// or caption), `speed` or `maxspeed`, `dirtype` and `direction` (of travel), `name`; without
// `type`, OpenStreetMap's own tags `highway=speed_camera`, `enforcement`, `maxspeed` and
// `direction` (the way the camera faces) by the OpenStreetMap rules. Other geometries are
// passed over, and so is a feature of more than kMostFeatureValues values.
SourceReadResult ReadGeoJsonFile(const SourceReadRequest& request);
// The same for a GeoJSON text held in memory (request.path is not used).
SourceReadResult ReadGeoJsonBytes(std::string_view bytes, const SourceReadRequest& request);

inline constexpr std::size_t kMostFeatureValues = 100000;

} // namespace rq
