// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include "duplicates/DuplicatesJob.h"

#include <optional>

namespace rq::cli {

// --radius and --angle, checked; nullopt after a usage error, which it has reported.
std::optional<DuplicateOptions> ParseDuplicateOptions(CliContext& context);

// The duplicates job over the export work list in context.state, stopped by a signal, with
// a line of progress on a terminal.
DuplicatesResult FindCollectionDuplicates(CliContext& context, const DuplicateOptions& options,
                                          bool& interrupted);

} // namespace rq::cli
