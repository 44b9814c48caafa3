// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rq {
namespace {

std::vector<std::string> FileNames(const CatalogueList& list)
{
    std::vector<std::string> names;
    for (const auto& entry : list.Entries())
        names.push_back(entry.fileName);
    return names;
}

// Names that differ only in letter case list in one fixed order, whatever order they come in
// and whichever way they are added: ignoring case first, then by their bytes (upper case
// before lower case), then by the real file name. The export takes the files in this order,
// so it decides the order of the exported records.
TEST(Catalogue, NamesEqualIgnoringCaseKeepOneOrderHoweverTheyArrive)
{
    const std::vector<CatalogueEntry> sorted = {
        {"CAM", "CAM.asc"}, {"Cam", "Cam.asc"}, {"cAm", "cAm.asc"},
        {"cam", "cam.ASC"}, {"cam", "cam.asc"}, {"cam2", "cam2.asc"},
    };
    std::vector<std::string> expected;
    for (const auto& entry : sorted)
        expected.push_back(entry.fileName);

    std::vector<std::size_t> order(sorted.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    do {
        std::vector<CatalogueEntry> arriving;
        for (const std::size_t i : order)
            arriving.push_back(sorted[i]);
        std::string trace;
        for (const auto& entry : arriving)
            trace += entry.fileName + " ";
        SCOPED_TRACE(trace);

        Catalogue oneByOne;
        for (const auto& entry : arriving)
            oneByOne.Insert(Catalogue::kMainList, entry);
        ASSERT_EQ(FileNames(oneByOne.List(Catalogue::kMainList)), expected);

        Catalogue filled;
        filled.FillMainList(arriving);
        ASSERT_EQ(FileNames(filled.List(Catalogue::kMainList)), expected);

        // Moved over in two groups into a type list, the later group landing among the first.
        Catalogue moved;
        moved.FillMainList(arriving);
        moved.Move(Catalogue::kMainList, 3, {0, 2, 4});
        moved.Move(Catalogue::kMainList, 3, {0, 1, 2});
        ASSERT_EQ(FileNames(moved.List(3)), expected);
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace
} // namespace rq
