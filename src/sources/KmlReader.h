// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <string_view>

namespace rq {

// Every <Placemark> with a <Point> of a KML file as a camera: the <ExtendedData> fields
// type, speed, dirtype, direction and name (as this program's device export writes them)
// first, then the request's classification, which also tries the name of the innermost
// <Folder> holding the placemark. A placemark without a point is passed over.
SourceReadResult ReadKmlFile(const SourceReadRequest& request);
// The same for a KML document held in memory (request.path is not used).
SourceReadResult ReadKmlBytes(std::string_view bytes, const SourceReadRequest& request);

} // namespace rq
