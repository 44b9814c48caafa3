// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace rq {

// The Duplicates window over the program folder's demonstration files and a second source
// that holds some of their cameras again: the groups found, the first one on the map
// ("duplicates-<language>.png").
bool SaveDuplicatesShot(const std::string& programFolder, const std::string& language,
                        const QString& outputFolder);

} // namespace rq
