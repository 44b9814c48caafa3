// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <string_view>

namespace rq {

// The speed cameras of an OpenStreetMap file (.osm.pbf or .osm XML, in any order of
// elements, as Overpass answers too): nodes tagged highway=speed_camera and relations
// type=enforcement, by the rules in the README. The file is read in three passes, keeping
// only the cameras, the relations and the ways and node locations they need, so memory is
// bounded by the cameras, not by the size of the extract.
SourceReadResult ReadOsmFile(const SourceReadRequest& request);
// The same for the file's bytes held in memory (request.path is not used).
SourceReadResult ReadOsmBytes(std::string_view bytes, const SourceReadRequest& request);

} // namespace rq
