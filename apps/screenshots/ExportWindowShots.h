// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace rq {

// Saves pictures of the export window during a pass and of the results window after it, in
// the Replace File and Append To File modes, on the demonstration tree of programFolder (a
// copy the caller owns; the pass writes into it). Files are named export-<mode>-<language>.png
// and results-<mode>-<language>.png. False when a picture could not be saved.
bool SaveExportWindowShots(const std::string& programFolder, const std::string& language,
                           const QString& outputFolder);

} // namespace rq
