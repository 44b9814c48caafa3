#include "core/Classification.h"

#include "core/LikePattern.h"
#include "platform/FileServices.h"

namespace rq {

void ListCameraFiles(Catalogue& catalogue, const std::string& cameraFolder)
{
    catalogue.Clear();
    FolderListing listing = ListFilesWildcard(cameraFolder, "*.asc");
    std::vector<CatalogueEntry> entries;
    entries.reserve(listing.names.size());
    for (auto& name : listing.names) {
        std::string entry = name.substr(0, name.size() - 4);
        entries.push_back({std::move(entry), std::move(name)});
    }
    catalogue.FillMainList(std::move(entries));
}

bool ClassifyType(Catalogue& catalogue, const std::optional<ItemList>& patterns, int t, bool autoOn)
{
    if (!autoOn || !patterns || t < 1 || t > 5)
        return false;
    bool moved = false;
    std::string candidate;
    for (const auto& pattern : *patterns) {
        const CatalogueList& main = catalogue.List(Catalogue::kMainList);
        std::vector<std::size_t> matches;
        for (std::size_t j = main.Size(); j-- > 0;) {
            // The lower-case extension is tested whatever the real file's extension is.
            candidate = main.At(j).name;
            candidate += ".asc";
            const PatternResult result = MatchLikePattern(candidate, pattern);
            if (result == PatternResult::Malformed) {
                if (catalogue.Move(Catalogue::kMainList, t, std::move(matches)) > 0)
                    moved = true;
                return moved;
            }
            if (result == PatternResult::Match)
                matches.push_back(j);
        }
        if (catalogue.Move(Catalogue::kMainList, t, std::move(matches)) > 0)
            moved = true;
    }
    return moved;
}

bool ClassifyFiles(Catalogue& catalogue, const cSettingsClass& settings,
                   const std::array<bool, 6>& autoFlags)
{
    bool changed = false;
    for (int t = 1; t <= 5; ++t) {
        const auto& slots = settings.TypeFileNamePatterns();
        if (ClassifyType(catalogue, slots[static_cast<std::size_t>(t)], t,
                         autoFlags[static_cast<std::size_t>(t)]))
            changed = true;
    }
    return changed;
}

} // namespace rq
