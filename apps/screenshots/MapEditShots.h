// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace rq {

// The map in edit mode over the cameras of the program folder's demonstration files: a
// camera selected, its fields and direction in the panel ("map-edit-<language>.png").
bool SaveMapEditShot(const std::string& programFolder, const std::string& language,
                     const QString& outputFolder);

} // namespace rq
