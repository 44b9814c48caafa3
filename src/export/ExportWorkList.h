// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "settings/cSettingsClass.h"

#include <optional>
#include <string>
#include <string_view>

namespace rq {

// Rebuilds state.exportWorkList from the type lists 1 to 5, top to bottom, keeping the
// entries whose camera file still exists (found by its real file name) with the speed read
// from the entry's name. True when the list holds at least one file.
bool BuildExportWorkList(AppState& state);

// The speed limit a camera file's name gives: the name without its unit is read at its last
// three, then its last two characters; the first reading above 0 wins, in its shortest
// decimal form, otherwise "0". An absent unit list counts as an empty one.
std::string SpeedFromFileName(std::string_view name, const std::optional<ItemList>& unitPatterns);

// The name without the first pattern (blanks trimmed) that ends it, letter case ignored. An
// empty pattern ends the search with the name unchanged. The result views name's bytes.
std::string_view StripUnitSuffix(std::string_view name, const ItemList& patterns);

} // namespace rq
