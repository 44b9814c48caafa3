// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/CameraIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rq {

namespace {

// Spreads the 31 bits of v over the even bits of a 62-bit number.
std::uint64_t Spread(std::uint32_t v)
{
    std::uint64_t x = v & 0x7FFFFFFFu;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

// The even bits of a 62-bit number gathered into 31: Spread undone.
std::uint32_t Compact(std::uint64_t x)
{
    x &= 0x5555555555555555ull;
    x = (x | (x >> 1)) & 0x3333333333333333ull;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return static_cast<std::uint32_t>(x);
}

// Sorts (key, number) pairs by the key's bits from kSortedFrom up: six passes of a byte each
// (few enough buckets for the writes to stay in the caches), which for a million cameras takes
// a fraction of what a comparison sort does. The lower bits only tell cameras apart within a
// cell of level kDeepestLevel, deeper than any level the map draws; a cell is still one run.
constexpr int kSortedFrom = 14;
void RadixSort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order)
{
    const std::size_t n = keys.size();
    std::vector<std::uint64_t> keys2(n);
    std::vector<std::uint32_t> order2(n);
    constexpr int kBits = 8;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::vector<std::size_t> counts(kBuckets + 1);
    for (int shift = kSortedFrom; shift < 62; shift += kBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t key : keys)
            ++counts[((key >> shift) & (kBuckets - 1)) + 1];
        if (counts[1] == n)
            continue; // every key has 0 in these bits: the order stands
        for (std::size_t b = 0; b < kBuckets; ++b)
            counts[b + 1] += counts[b];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t to = counts[(keys[i] >> shift) & (kBuckets - 1)]++;
            keys2[to] = keys[i];
            order2[to] = order[i];
        }
        keys.swap(keys2);
        order.swap(order2);
    }
}

} // namespace

std::uint64_t CameraIndex::Interleave(std::uint32_t x, std::uint32_t y)
{
    return Spread(x) | Spread(y) << 1;
}

CameraIndex::CameraIndex(const std::vector<MapCamera>& cameras)
{
    m_keys.resize(cameras.size());
    m_order.resize(cameras.size());
    m_minX = m_minY = std::numeric_limits<std::uint32_t>::max();
    std::size_t n = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const MapCamera& c = cameras[i];
        // A camera deleted in the editor keeps its number (an undo brings it back) but is
        // not on the map.
        if ((c.flags & MapCamera::kRemoved) != 0)
            continue;
        m_keys[n] = Interleave(c.x, c.y);
        m_order[n] = static_cast<std::uint32_t>(i);
        m_minX = std::min(m_minX, c.x);
        m_minY = std::min(m_minY, c.y);
        m_maxX = std::max(m_maxX, c.x);
        m_maxY = std::max(m_maxY, c.y);
        ++n;
    }
    m_keys.resize(n);
    m_order.resize(n);
    static_assert(2 * (kBits - kDeepestLevel) == kSortedFrom);
    RadixSort(m_keys, m_order);
    // The sums from the sorted keys themselves: read in order, where the cameras would be
    // read all over the place.
    m_sumX.resize(n + 1);
    m_sumY.resize(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        m_sumX[i + 1] = m_sumX[i] + Compact(m_keys[i]);
        m_sumY[i + 1] = m_sumY[i] + Compact(m_keys[i] >> 1);
    }
    m_types.resize(n);
    m_typeBlocks.assign(n / kTypeBlock + 1, TypeCounts{});
    TypeCounts running{};
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kTypeBlock == 0)
            m_typeBlocks[i / kTypeBlock] = running;
        const std::uint8_t type = std::min<std::uint8_t>(cameras[m_order[i]].type, 5);
        m_types[i] = type;
        ++running[type];
    }
    if (n % kTypeBlock == 0)
        m_typeBlocks[n / kTypeBlock] = running;
}

CameraIndex::TypeCounts CameraIndex::TypesBefore(std::size_t end) const
{
    TypeCounts counts = m_typeBlocks[end / kTypeBlock];
    for (std::size_t i = end - end % kTypeBlock; i < end; ++i)
        ++counts[m_types[i]];
    return counts;
}

CameraIndex::TypeCounts CameraIndex::TypesOf(const MapItem& item) const
{
    TypeCounts counts{};
    for (const CameraRange& range : item.ranges) {
        const TypeCounts before = TypesBefore(range.first);
        const TypeCounts through = TypesBefore(std::size_t(range.first) + range.count);
        for (std::size_t t = 0; t < counts.size(); ++t)
            counts[t] += through[t] - before[t];
    }
    return counts;
}

bool CameraIndex::Bounds(WorldPoint& min, WorldPoint& max) const
{
    if (m_keys.empty())
        return false;
    min = {m_minX / MapCamera::kUnits, m_minY / MapCamera::kUnits};
    max = {(m_maxX + 1.0) / MapCamera::kUnits, (m_maxY + 1.0) / MapCamera::kUnits};
    return true;
}

void CameraIndex::CellRange(int level, std::uint64_t cx, std::uint64_t cy, std::size_t& lo,
                            std::size_t& hi) const
{
    const int shift = 2 * (kBits - level);
    const std::uint64_t cell =
        Interleave(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
    const std::uint64_t from = cell << shift;
    const std::uint64_t to = (cell + 1) << shift;
    lo = static_cast<std::size_t>(std::lower_bound(m_keys.begin(), m_keys.end(), from) -
                                  m_keys.begin());
    hi = static_cast<std::size_t>(
        std::lower_bound(m_keys.begin() + static_cast<long>(lo), m_keys.end(), to) -
        m_keys.begin());
}

double CameraIndex::ClusterRadius(std::uint32_t count)
{
    return std::min(26.0, 11.0 + 3.0 * std::log10(static_cast<double>(count)));
}

void CameraIndex::Visible(const MapViewport& view, std::vector<MapItem>& items) const
{
    items.clear();
    if (m_keys.empty())
        return;
    // Cells of kCellPixels: the level whose cells are that wide at this zoom.
    constexpr int kCellsPerTile = kTileSize / kCellPixels; // 4, two levels below the tiles'
    const int level = std::min(view.zoom + 2, kDeepestLevel);
    static_assert(kCellsPerTile == 4);
    const double cells = std::ldexp(1.0, level);
    const double margin = 30.0; // a marker whose centre is just outside still shows its edge
    const WorldPoint a = view.WorldAt(-margin, -margin);
    const WorldPoint b = view.WorldAt(view.width + margin, view.height + margin);
    const double last = cells - 1.0;
    const auto cx0 = static_cast<std::uint64_t>(std::clamp(std::floor(a.x * cells), 0.0, last));
    const auto cy0 = static_cast<std::uint64_t>(std::clamp(std::floor(a.y * cells), 0.0, last));
    const auto cx1 = static_cast<std::uint64_t>(std::clamp(std::floor(b.x * cells), 0.0, last));
    const auto cy1 = static_cast<std::uint64_t>(std::clamp(std::floor(b.y * cells), 0.0, last));
    const double scale = view.Scale() / MapCamera::kUnits;
    for (std::uint64_t cy = cy0; cy <= cy1; ++cy) {
        for (std::uint64_t cx = cx0; cx <= cx1; ++cx) {
            std::size_t lo = 0;
            std::size_t hi = 0;
            CellRange(level, cx, cy, lo, hi);
            if (lo == hi)
                continue;
            const auto count = static_cast<double>(hi - lo);
            const double meanX = static_cast<double>(m_sumX[hi] - m_sumX[lo]) / count;
            const double meanY = static_cast<double>(m_sumY[hi] - m_sumY[lo]) / count;
            MapItem item;
            item.px = (meanX - view.centre.x * MapCamera::kUnits) * scale + view.width / 2.0;
            item.py = (meanY - view.centre.y * MapCamera::kUnits) * scale + view.height / 2.0;
            item.count = static_cast<std::uint32_t>(hi - lo);
            item.radius = RadiusFor(item.count);
            item.ranges.push_back({static_cast<std::uint32_t>(lo), item.count});
            items.push_back(std::move(item));
        }
    }
    MergeOverlapping(items);
}

void CameraIndex::MergeOverlapping(std::vector<MapItem>& items)
{
    // Largest first, so that a big cluster takes in the markers at its edge; repeated until
    // nothing overlaps, as a grown cluster may reach further.
    bool merged = true;
    while (merged && items.size() > 1) {
        merged = false;
        std::stable_sort(items.begin(), items.end(),
                         [](const MapItem& a, const MapItem& b) { return a.count > b.count; });
        std::vector<bool> gone(items.size(), false);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (gone[i])
                continue;
            MapItem& a = items[i];
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                if (gone[j])
                    continue;
                const MapItem& b = items[j];
                const double dx = a.px - b.px;
                const double dy = a.py - b.py;
                const double reach = a.radius + b.radius;
                if (dx * dx + dy * dy >= reach * reach)
                    continue;
                const double total = static_cast<double>(a.count) + b.count;
                a.px = (a.px * a.count + b.px * b.count) / total;
                a.py = (a.py * a.count + b.py * b.count) / total;
                a.count += b.count;
                a.radius = RadiusFor(a.count);
                a.ranges.insert(a.ranges.end(), b.ranges.begin(), b.ranges.end());
                gone[j] = true;
                merged = true;
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!gone[i]) {
                if (kept != i)
                    items[kept] = std::move(items[i]);
                ++kept;
            }
        items.resize(kept);
    }
}

std::vector<std::uint32_t> CameraIndex::CamerasOf(const MapItem& item) const
{
    std::vector<std::uint32_t> cameras;
    cameras.reserve(item.count);
    for (const CameraRange& range : item.ranges)
        cameras.insert(cameras.end(), m_order.begin() + range.first,
                       m_order.begin() + range.first + range.count);
    return cameras;
}

int CameraIndex::HitTest(const std::vector<MapItem>& items, double px, double py)
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double dx = items[i].px - px;
        const double dy = items[i].py - py;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance <= items[i].radius + 1.0 && distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace rq
