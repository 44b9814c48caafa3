// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <string>
#include <string_view>
#include <vector>

namespace rq {

// A CSV list of cameras, either Garmin POI Loader lines `lon,lat,"name","comment"` (no
// header; the speed as "@NN" in the name) or a file whose first row names its columns:
// lat/latitude, lon/long/lng/longitude, name, type, speed (or maxspeed), dirtype, direction,
// letter case ignored. The separator is "," or ";", whichever the first row holds more of
// outside quotes. Fields may be quoted ("" for a quote inside). A name that is UTF-8 is
// turned into the Windows code page; other bytes are kept as they are.
SourceReadResult ReadCsvFile(const SourceReadRequest& request);
// The same for a CSV text held in memory (request.path is not used).
SourceReadResult ReadCsvBytes(std::string_view bytes, const SourceReadRequest& request);

// One CSV row split at sep; quotes removed. False when a quote is left open.
bool SplitCsvRow(std::string_view row, char sep, std::vector<std::string>& fields);

} // namespace rq
