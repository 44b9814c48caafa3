// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Catalogue.h"
#include "settings/LikePattern.h"
#include "settings/cSettingsClass.h"

#include <array>
#include <string>

namespace rq {

// Empties every list and lists the plain, visible "*.asc" files of the camera folder (any
// letter case) into the unclassified list. A missing or unreadable folder gives what was
// found so far, silently.
void ListCameraFiles(Catalogue& catalogue, const std::string& cameraFolder);

// Moves every unclassified entry whose name + ".asc" matches one of the patterns into type
// list t. An absent list moves nothing; a malformed pattern ends the type's pass, so only the
// patterns before it count. True when at least one entry moved.
bool ClassifyType(Catalogue& catalogue, const LikePatternList& patterns, int t, bool autoOn);

// ClassifyType for types 1 to 5 in order, each with its Auto flag (index 1 to 5).
// True when anything moved.
bool ClassifyFiles(Catalogue& catalogue, const cSettingsClass& settings,
                   const PerType<bool>& autoFlags);

} // namespace rq
