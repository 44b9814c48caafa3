// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Classification.h"

#include "platform/FileServices.h"

namespace rq {

void ListCameraFiles(Catalogue& catalogue, const std::string& cameraFolder)
{
    // The type lists must be emptied too, or a file classified earlier would show up in its old
    // list and again in the unclassified one.
    catalogue.Clear();
    FolderListing listing = ListFilesWildcard(cameraFolder, "*.asc");
    std::vector<CatalogueEntry> entries;
    entries.reserve(listing.names.size());
    for (auto& name : listing.names) {
        // Cuts the extension, so b7.ASC is listed as b7. The copy has to be taken before name is
        // moved away on the next line.
        std::string entry = name.substr(0, name.size() - 4);
        entries.push_back({std::move(entry), std::move(name)});
    }
    catalogue.FillMainList(std::move(entries));
}

bool ClassifyType(Catalogue& catalogue, const LikePatternList& patterns, int t, bool autoOn)
{
    if (!autoOn || patterns.IsAbsent() || t < 1 || t > 5)
        return false;
    // Matches are only collected during the loop and moved together afterwards, because moving at
    // once would shift the positions still to be visited.
    const CatalogueList& main = catalogue.List(Catalogue::kMainList);
    std::vector<std::size_t> matches;
    std::string candidate;
    for (std::size_t j = 0; j < main.Size(); ++j) {
        // The lower-case extension is tested whatever the real file's extension is.
        candidate = main.At(j).name;
        candidate += ".asc";
        if (patterns.Matches(candidate))
            matches.push_back(j);
    }
    return catalogue.Move(Catalogue::kMainList, t, std::move(matches)) > 0;
}

bool ClassifyFiles(Catalogue& catalogue, const cSettingsClass& settings,
                   const PerType<bool>& autoFlags)
{
    bool changed = false;
    // Types run in ascending order and each match leaves the unclassified list, so a file matching
    // the patterns of types 2 and 4 ends up in type 2 when both flags are on.
    for (const int t : CameraTypes()) {
        const auto& lists = settings.TypeFileNameMatchers();
        if (ClassifyType(catalogue, lists[t], t, autoFlags[t]))
            changed = true;
    }
    return changed;
}

} // namespace rq
