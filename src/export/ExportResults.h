// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "platform/Failure.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// Widths count characters: code points of captions that are valid UTF-8, bytes otherwise.

// text, dots up to W - 1 characters, then ":"; W characters in all.
std::string PadResultLabel(std::string_view text, std::size_t width);

// Blanks in front of text to make 14 characters, at least two.
std::string FormatColumnHeading(std::string_view text);

// The value right-aligned in 8 characters; a longer number keeps its first 8 digits.
std::string FormatCount(std::int64_t value);

// The results table of the last pass, every line ending in CR LF: an empty line, a rule, the
// headings, a rule, one line per camera type, a rule, the totals, a rule. The captions of the
// Append mode in Append To File mode.
std::string ExportResultsText(const ExportCounters& counters, ExportMode exportMode,
                              const cNamesClass& names);

// Writes ExportResultsText of state into ExportResultsFile(state), replacing it.
Status WriteExportResultsFile(const AppState& state, const cNamesClass& names);

} // namespace rq
