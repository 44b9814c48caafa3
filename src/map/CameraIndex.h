// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "map/MapCameras.h"
#include "map/WebMercator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rq {

// A run of cameras: positions [first, first + count) of CameraIndex::Order().
struct CameraRange
{
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool operator==(const CameraRange&) const = default;
};

// What the map draws at one place: a single camera or a cluster of several.
struct MapItem
{
    double px = 0.0; // pixel position in the viewport: the camera, or the mean of the cluster's
    double py = 0.0;
    std::uint32_t count = 0;
    // The drawn radius in pixels, which is also what a click must hit.
    double radius = 0.0;
    // Where its cameras are: one run per quadtree cell it was made of.
    std::vector<CameraRange> ranges;
};

// A quadtree of the cameras' world positions, built once: the cameras sorted along the
// Z-order curve of their 31-bit coordinates, so that every quadtree cell at every level is
// one run of the sorted list, found by two binary searches. Running sums of the coordinates
// give a cluster's mean position without visiting its cameras.
class CameraIndex
{
public:
    // Markers within one cell of kCellPixels are drawn as one cluster.
    static constexpr int kCellPixels = 64;
    static constexpr double kMarkerRadius = 7.0;

    CameraIndex() = default;
    explicit CameraIndex(const std::vector<MapCamera>& cameras);

    std::size_t Size() const { return m_order.size(); }
    // Camera numbers (positions in the set) in Z-order.
    const std::vector<std::uint32_t>& Order() const { return m_order; }
    // The bounding box of the cameras in world coordinates; false when there are none.
    bool Bounds(WorldPoint& min, WorldPoint& max) const;

    // The markers and clusters visible in the viewport: the cameras of each cell of
    // kCellPixels make one item, then items whose circles would overlap are merged, so that no
    // two drawn markers cover each other.
    void Visible(const MapViewport& view, std::vector<MapItem>& items) const;
    // The camera numbers of an item, in Z-order.
    std::vector<std::uint32_t> CamerasOf(const MapItem& item) const;
    // How many of an item's cameras are of each type (0, unclassified, to 5), without a pass
    // over a big cluster's cameras.
    using TypeCounts = std::array<std::uint32_t, 6>;
    TypeCounts TypesOf(const MapItem& item) const;

    // The item the pixel falls on: the nearest whose circle holds it, or -1.
    static int HitTest(const std::vector<MapItem>& items, double px, double py);

    static double ClusterRadius(std::uint32_t count);
    static double RadiusFor(std::uint32_t count)
    {
        return count == 1 ? kMarkerRadius : ClusterRadius(count);
    }
    // Merges items whose circles overlap, the larger taking in the smaller.
    static void MergeOverlapping(std::vector<MapItem>& items);

private:
    static constexpr int kBits = 31;
    // The deepest level whose cells are runs of the sorted keys (see RadixSort); zoom 19, the
    // deepest, draws cells of level 21.
    static constexpr int kDeepestLevel = 24;
    static std::uint64_t Interleave(std::uint32_t x, std::uint32_t y);
    // The run of sorted cameras in cell (cx, cy) of level `level`.
    void CellRange(int level, std::uint64_t cx, std::uint64_t cy, std::size_t& lo,
                   std::size_t& hi) const;

    std::vector<std::uint64_t> m_keys; // sorted
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint64_t> m_sumX; // m_sumX[i]: sum of x of the first i sorted cameras
    std::vector<std::uint64_t> m_sumY;
    // The type of each sorted camera, and how many of each type come before every
    // kTypeBlock-th of them: a run's counts from two blocks and at most 2 * kTypeBlock steps.
    static constexpr std::size_t kTypeBlock = 64;
    TypeCounts TypesBefore(std::size_t end) const;
    std::vector<std::uint8_t> m_types;
    std::vector<TypeCounts> m_typeBlocks;
    std::uint32_t m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
};

} // namespace rq
