// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportWorkList.h"

#include "core/DataFolders.h"
#include "core/NumberText.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

namespace rq {

bool BuildExportWorkList(AppState& state)
{
    // Cleared first, so a second call does not add to the list of the first.
    state.exportWorkList.clear();
    const std::string folder = CameraFolder(state);
    const auto& units = state.settings->UnitSearchPatterns();
    for (const int t : CameraTypes()) {
        for (const auto& entry : state.catalogue.List(t).Entries()) {
            std::string path = JoinPath(folder, entry.fileName);
            if (!FileExists(path))
                continue;
            // The path comes from the entry's file name, the speed from its name.
            state.exportWorkList.push_back(
                {std::move(path), t, SpeedFromFileName(entry.name, units)});
        }
    }
    return !state.exportWorkList.empty();
}

std::string SpeedFromFileName(std::string_view name, const std::optional<ItemList>& unitPatterns)
{
    const std::string_view n = unitPatterns ? StripUnitSuffix(name, *unitPatterns) : name;
    // Three characters go first because two would cut 120 to 20. For Cam50 the tail m50 gives no
    // number, then 50 does.
    for (std::size_t width : {std::size_t{3}, std::size_t{2}}) {
        const std::string_view tail = n.size() > width ? n.substr(n.size() - width) : n;
        const double value = ReadLeadingNumber(tail);
        if (value > 0.0)
            return FormatShortestDecimal(value);
    }
    return "0";
}

std::string_view StripUnitSuffix(std::string_view name, const ItemList& patterns)
{
    for (const auto& pattern : patterns) {
        const std::string_view unit = TrimBlanks(pattern);
        // The first match in list order wins, so a longer unit must stand before one that ends it:
        // with h ahead of kmh, Cam50kmh becomes Cam50km, whose tails 0km and km give speed 0.
        if (EndsWithIgnoringCase(name, unit))
            return name.substr(0, name.size() - unit.size());
    }
    return name;
}

} // namespace rq
