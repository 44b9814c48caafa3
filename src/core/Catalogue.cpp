// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Catalogue.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace rq {

namespace {
// Insert, InsertMany and the merge all rely on this one ordering. Changing it in just one of them
// would leave the list unsorted for the next binary search.
bool EntryLess(const CatalogueEntry& a, const CatalogueEntry& b)
{
    const int byName = CompareIgnoringCase(a.name, b.name);
    // a.asc and a.ASC list under the same name; the real name keeps their order stable.
    return byName != 0 ? byName < 0 : a.fileName < b.fileName;
}
} // namespace

std::size_t CatalogueList::Insert(CatalogueEntry entry)
{
    // upper_bound puts an entry that compares equal behind those already there, just as the merge
    // in InsertMany does.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), entry, EntryLess);
    it = m_entries.insert(it, std::move(entry));
    return static_cast<std::size_t>(it - m_entries.begin());
}

// The position is not checked here, so the caller must pass one below Size().
CatalogueEntry CatalogueList::RemoveAt(std::size_t position)
{
    CatalogueEntry entry = std::move(m_entries[position]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
    return entry;
}

// One pass compacts the list in place: next walks the positions, kept is the slot for the next
// survivor. With a b c d e and positions 1, 3, the survivors a c e slide to the front and b d are
// returned. Descending positions would be passed over, which is why Move sorts them first.
std::vector<CatalogueEntry> CatalogueList::RemoveMany(const std::vector<std::size_t>& positions)
{
    std::vector<CatalogueEntry> removed;
    removed.reserve(positions.size());
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            removed.push_back(std::move(m_entries[i]));
            ++next;
        } else {
            // Until the first removal kept equals i, and an entry must not be moved onto itself.
            if (kept != i)
                m_entries[kept] = std::move(m_entries[i]);
            ++kept;
        }
    }
    m_entries.resize(kept);
    return removed;
}

void CatalogueList::InsertMany(std::vector<CatalogueEntry> entries)
{
    // Sorting only the newcomers and merging keeps a move into a long list linear.
    std::stable_sort(entries.begin(), entries.end(), EntryLess);
    // Kept as an offset because the push_back calls below may reallocate and invalidate iterators.
    const auto middle = static_cast<std::ptrdiff_t>(m_entries.size());
    for (auto& entry : entries)
        m_entries.push_back(std::move(entry));
    std::inplace_merge(m_entries.begin(), m_entries.begin() + middle, m_entries.end(), EntryLess);
}

void Catalogue::Before(int list)
{
    if (m_observer)
        m_observer->ListAboutToChange(list);
}

void Catalogue::After(int list)
{
    if (m_observer)
        m_observer->ListChanged(list);
}

void Catalogue::Clear()
{
    for (int list : {1, 2, 3, 4, 5, kMainList}) {
        Before(list);
        Mutable(list).Clear();
        After(list);
    }
}

void Catalogue::FillMainList(std::vector<CatalogueEntry> entries)
{
    Before(kMainList);
    Mutable(kMainList).Clear();
    Mutable(kMainList).InsertMany(std::move(entries));
    After(kMainList);
}

// All checks come before the first notification, so a call that moves nothing returns 0 without
// the observer hearing of it.
std::size_t Catalogue::Move(int source, int target, std::vector<std::size_t> positions)
{
    if (source == target || source < 0 || source >= kListCount || target < 0 ||
        target >= kListCount)
        return 0;
    // RemoveMany needs ascending, distinct positions. Once sorted, those out of range sit at the
    // back: for a list of three, 7, 2, 2, 0 becomes 0, 2.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    while (!positions.empty() && positions.back() >= List(source).Size())
        positions.pop_back();
    if (positions.empty())
        return 0;
    // Both lists are announced before either changes, and reported changed once both are final. In
    // between, the moving entries are in neither list.
    Before(source);
    Before(target);
    std::vector<CatalogueEntry> moved = Mutable(source).RemoveMany(positions);
    // A few entries are cheaper to place one by one; a larger batch is merged in once. Both ways
    // end in the same order.
    if (moved.size() > 16) {
        Mutable(target).InsertMany(std::move(moved));
    } else {
        for (auto& entry : moved)
            Mutable(target).Insert(std::move(entry));
    }
    After(source);
    After(target);
    // Counted from positions, since moved may have been handed over to InsertMany.
    return positions.size();
}

std::size_t Catalogue::Insert(int list, CatalogueEntry entry)
{
    Before(list);
    const std::size_t position = Mutable(list).Insert(std::move(entry));
    After(list);
    return position;
}

CatalogueEntry Catalogue::RemoveAt(int list, std::size_t position)
{
    Before(list);
    CatalogueEntry entry = Mutable(list).RemoveAt(position);
    After(list);
    return entry;
}

} // namespace rq
