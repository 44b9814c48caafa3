// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace rq {

// One camera ASCII file: its name without the last four characters, as the lists show it,
// and the real file name, so a file listed as b7.ASC is found again.
struct CatalogueEntry
{
    std::string name;
    std::string fileName;
};

// Told before and after a list changes, so a view can follow the one list it shows.
class ICatalogueObserver
{
public:
    virtual ~ICatalogueObserver() = default;
    virtual void ListAboutToChange(int list) = 0;
    virtual void ListChanged(int list) = 0;
};

// A list kept sorted by CompareIgnoringCase whatever the order of insertion.
class CatalogueList
{
public:
    const std::vector<CatalogueEntry>& Entries() const { return m_entries; }
    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const CatalogueEntry& At(std::size_t i) const { return m_entries[i]; }

    // Returns the position where the entry landed.
    std::size_t Insert(CatalogueEntry entry);
    CatalogueEntry RemoveAt(std::size_t position);
    // Removes the entries at ascending, distinct positions in one pass; returns them in order.
    std::vector<CatalogueEntry> RemoveMany(const std::vector<std::size_t>& positions);
    void Clear() { m_entries.clear(); }
    // Adds many entries and sorts once.
    void InsertMany(std::vector<CatalogueEntry> entries);

private:
    std::vector<CatalogueEntry> m_entries;
};

// The six lists of camera files: list 0 is the unclassified list (MainList), lists 1 to 5 the
// type lists of CameraType 1 to 5. Every listed file is in exactly one list.
class Catalogue
{
public:
    static constexpr int kMainList = 0;
    static constexpr int kListCount = 6;

    const CatalogueList& List(int list) const { return m_lists[static_cast<std::size_t>(list)]; }

    void SetObserver(ICatalogueObserver* observer) { m_observer = observer; }

    // Empties the type lists 1 to 5, in this order, then the unclassified list.
    void Clear();
    // Replaces the unclassified list's content (the other lists are left alone).
    void FillMainList(std::vector<CatalogueEntry> entries);
    // Moves the entries at the given positions of one list to another, where they land at
    // their sorted places. Positions may come in any order; duplicates and positions out of
    // range are ignored. Returns how many moved.
    std::size_t Move(int source, int target, std::vector<std::size_t> positions);
    // Adds one entry to a list; returns where it landed.
    std::size_t Insert(int list, CatalogueEntry entry);
    CatalogueEntry RemoveAt(int list, std::size_t position);

private:
    void Before(int list);
    void After(int list);
    CatalogueList& Mutable(int list) { return m_lists[static_cast<std::size_t>(list)]; }

    std::array<CatalogueList, kListCount> m_lists;
    ICatalogueObserver* m_observer = nullptr;
};

} // namespace rq
