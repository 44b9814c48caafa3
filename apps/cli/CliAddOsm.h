// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/qt/OverpassFetcher.h"
#include "sources/OverpassQuery.h"

#include <QString>

#include <ostream>
#include <string>

namespace rq::cli {

// Asks the endpoint for the cameras of the area (or takes a fresh answer from the cache
// folder) and waits for the answer; Ctrl-C cancels. A line of progress on a terminal.
OverpassFetchResult FetchOverpassArea(const OverpassArea& area, const QString& endpoint,
                                      const std::string& cacheFolder, std::ostream& err,
                                      bool showProgress);

} // namespace rq::cli
