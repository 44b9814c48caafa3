// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

namespace rq {

// The namespace of this program's own camera fields in GPX extensions ("rq:type" and so on).
inline constexpr const char* kRadarquillCameraNamespace = "https://radarquill.org/xmlns/camera/1";

// Every waypoint (<wpt>) of a GPX 1.0 or 1.1 file as a camera: the rq: extension fields
// first (type, speed, dirtype, direction, name), then <type> (a type name or caption) and
// GPX 1.0's <course> (a direction of travel, DirType 1), then the request's classification
// for what is still open. Names are turned from UTF-8 into the Windows code page.
SourceReadResult ReadGpxFile(const SourceReadRequest& request);

} // namespace rq
