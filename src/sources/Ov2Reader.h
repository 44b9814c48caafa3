// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

namespace rq {

// The points of an OV2 file (records of type 2 and 3; 0 and 1 skipped as the import does) as
// cameras: the name as the import cleans it, the type and speed from the name and then from
// the file's name by the request's classification. A record type other than 0 to 3, or a
// record cut short, makes the file unusable, as in the import.
SourceReadResult ReadOv2File(const SourceReadRequest& request);

} // namespace rq
