// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicateSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace rq {

namespace {

// The least radius of curvature of the WGS84 ellipsoid, a(1 - e^2) (the meridian at the
// equator), a little rounded down: a geodesic of s metres spans at most s / kLeastRadius
// radians on the unit sphere of the same latitudes and longitudes, so a cell of that chord
// can never be skipped over.
constexpr double kLeastRadius = 6335000.0;
// Cells no smaller than this keep every cell number within 20 bits and a sign.
constexpr double kLeastCell = 1.0 / (1 << 19);
constexpr std::int64_t kCellOffset = std::int64_t{1} << 20;
constexpr std::size_t kProgressStep = 1 << 16;

struct Vector
{
    double x, y, z;
};

Vector UnitVector(const DuplicateCamera& c)
{
    const double lat = c.Lat() * (std::numbers::pi / 180.0);
    const double lon = c.Lon() * (std::numbers::pi / 180.0);
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

struct Cell
{
    std::int64_t x, y, z;
};

Cell CellOf(const Vector& v, double size)
{
    return {static_cast<std::int64_t>(std::floor(v.x / size)),
            static_cast<std::int64_t>(std::floor(v.y / size)),
            static_cast<std::int64_t>(std::floor(v.z / size))};
}

std::uint64_t ColumnKey(std::int64_t x, std::int64_t y)
{
    return static_cast<std::uint64_t>(x + kCellOffset) << 32 |
           static_cast<std::uint64_t>(y + kCellOffset);
}

// The cameras sorted by their column of cells (x, y) and within it by z, with each column's
// run found through an open-addressing table.
class NeighbourGrid
{
public:
    NeighbourGrid(const std::vector<DuplicateCamera>& cameras, double cellSize) : m_size(cellSize)
    {
        struct Entry
        {
            std::uint64_t column;
            std::int32_t z;
            std::uint32_t id;
        };
        std::vector<Entry> entries(cameras.size());
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            const Cell c = CellOf(UnitVector(cameras[i]), m_size);
            entries[i] = {ColumnKey(c.x, c.y), static_cast<std::int32_t>(c.z),
                          static_cast<std::uint32_t>(i)};
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.column != b.column ? a.column < b.column
                                        : (a.z != b.z ? a.z < b.z : a.id < b.id);
        });
        std::size_t columns = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            columns += i == 0 || entries[i].column != entries[i - 1].column;
        m_slots.resize(std::bit_ceil(std::max<std::size_t>(16, columns + columns / 2)));
        m_mask = m_slots.size() - 1;
        m_ids.resize(entries.size());
        m_z.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            m_ids[i] = entries[i].id;
            m_z[i] = entries[i].z;
            if (i == 0 || entries[i].column != entries[i - 1].column) {
                Slot& slot = FindSlot(entries[i].column);
                slot.key = entries[i].column;
                slot.start = static_cast<std::uint32_t>(i);
            }
            ++FindSlot(entries[i].column).count;
        }
    }

    double CellSize() const { return m_size; }

    // Calls visit(id) for every camera in the 27 cells around `cell`.
    template <class Visit> void ForEachNear(const Cell& cell, Visit&& visit) const
    {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const Slot& slot = FindSlot(ColumnKey(cell.x + dx, cell.y + dy));
                if (slot.count == 0)
                    continue;
                const auto first = m_z.begin() + slot.start;
                const auto last = first + slot.count;
                for (auto z = std::lower_bound(first, last, cell.z - 1);
                     z != last && *z <= cell.z + 1; ++z)
                    visit(m_ids[static_cast<std::size_t>(z - m_z.begin())]);
            }
        }
    }

private:
    struct Slot
    {
        std::uint64_t key = std::numeric_limits<std::uint64_t>::max();
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };

    Slot& FindSlot(std::uint64_t key)
    {
        return const_cast<Slot&>(std::as_const(*this).FindSlot(key));
    }
    const Slot& FindSlot(std::uint64_t key) const
    {
        std::size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & m_mask;
        while (m_slots[i].key != key && m_slots[i].key != std::numeric_limits<std::uint64_t>::max())
            i = (i + 1) & m_mask;
        return m_slots[i];
    }

    double m_size;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<std::uint32_t> m_ids;
    std::vector<std::int32_t> m_z;
};

double CellSizeFor(double radius)
{
    const double angle = std::min(radius / kLeastRadius, std::numbers::pi);
    // A little more than the chord, for the rounding of the unit vectors.
    const double chord = 2.0 * std::sin(angle / 2.0) * (1.0 + 1e-6) + 1e-9;
    return std::max(chord, kLeastCell);
}

// The cameras in the order they are taken: by KeepRank, within a rank in their own order.
std::vector<std::uint32_t> KeepOrder(const std::vector<DuplicateCamera>& cameras)
{
    std::array<std::size_t, 5> starts{};
    const auto rankOf = [](const DuplicateCamera& c) {
        return KeepRank(c.dirType != 0, c.hasSpeed != 0);
    };
    for (const DuplicateCamera& c : cameras)
        ++starts[static_cast<std::size_t>(rankOf(c)) + 1];
    for (std::size_t r = 1; r < starts.size(); ++r)
        starts[r] += starts[r - 1];
    std::vector<std::uint32_t> order(cameras.size());
    for (std::size_t i = 0; i < cameras.size(); ++i)
        order[starts[static_cast<std::size_t>(rankOf(cameras[i]))]++] =
            static_cast<std::uint32_t>(i);
    return order;
}

} // namespace

DuplicateCamera DuplicateCamera::At(double lon, double lat, int type, bool hasSpeed,
                                    CameraDirection direction)
{
    DuplicateCamera c;
    const auto fixed = [](double degrees, double limit) {
        if (!std::isfinite(degrees))
            degrees = 0.0;
        return static_cast<std::int32_t>(std::lround(std::clamp(degrees, -limit, limit) * 1e7));
    };
    c.lonE7 = fixed(lon, 180.0);
    c.latE7 = fixed(lat, 90.0);
    c.type = static_cast<std::uint8_t>(std::clamp(type, 0, 255));
    c.hasSpeed = hasSpeed ? 1 : 0;
    c.dirType = direction.dirType;
    c.degrees = direction.degrees;
    return c;
}

DuplicateFindings FindDuplicates(const std::vector<DuplicateCamera>& cameras,
                                 const DuplicateOptions& options, std::stop_token stop,
                                 const DuplicateProgress& progress)
{
    DuplicateFindings findings;
    findings.cameras = cameras.size();
    if (cameras.empty() || cameras.size() > std::numeric_limits<std::uint32_t>::max())
        return findings;
    const double radius = std::clamp(options.radius, 0.0, DuplicateOptions::kMostRadius);
    const NeighbourGrid grid(cameras, CellSizeFor(radius));
    // The chord of the farthest pair that may still be a duplicate, squared: most pairs in the
    // cells around are ruled out by it before the ellipsoid is asked.
    const double chord = CellSizeFor(radius) * (1.0 + 1e-6);
    const double chordSquared = chord * chord;

    std::vector<std::uint8_t> kept(cameras.size(), 0);
    const std::vector<std::uint32_t> order = KeepOrder(cameras);
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (n % kProgressStep == 0) {
            if (stop.stop_requested()) {
                findings.stopped = true;
                break;
            }
            if (progress)
                progress(n, order.size());
        }
        const std::uint32_t i = order[n];
        const DuplicateCamera& c = cameras[i];
        const Vector v = UnitVector(c);
        std::uint32_t best = 0;
        double bestMetres = std::numeric_limits<double>::infinity();
        grid.ForEachNear(CellOf(v, grid.CellSize()), [&](std::uint32_t j) {
            if (!kept[j])
                return;
            const DuplicateCamera& o = cameras[j];
            if (o.type != c.type || !DirectionsAgree(c.Direction(), o.Direction(), options.angle))
                return;
            const Vector w = UnitVector(o);
            const double dx = v.x - w.x;
            const double dy = v.y - w.y;
            const double dz = v.z - w.z;
            if (dx * dx + dy * dy + dz * dz > chordSquared)
                return;
            const double metres = EllipsoidDistance(c.Lon(), c.Lat(), o.Lon(), o.Lat());
            if (metres > radius)
                return;
            if (metres < bestMetres || (metres == bestMetres && j < best)) {
                bestMetres = metres;
                best = j;
            }
        });
        if (std::isfinite(bestMetres))
            findings.duplicates.push_back({i, best, static_cast<float>(bestMetres)});
        else
            kept[i] = 1;
    }
    std::sort(findings.duplicates.begin(), findings.duplicates.end(),
              [](const DuplicateOf& a, const DuplicateOf& b) { return a.camera < b.camera; });
    if (progress && !findings.stopped)
        progress(order.size(), order.size());
    return findings;
}

std::vector<DuplicateGroup> GroupDuplicates(const DuplicateFindings& findings)
{
    std::vector<DuplicateOf> byKept = findings.duplicates;
    std::stable_sort(byKept.begin(), byKept.end(),
                     [](const DuplicateOf& a, const DuplicateOf& b) { return a.kept < b.kept; });
    std::vector<DuplicateGroup> groups;
    for (const DuplicateOf& d : byKept) {
        if (groups.empty() || groups.back().kept != d.kept)
            groups.push_back({d.kept, {}});
        groups.back().members.push_back(d);
    }
    return groups;
}

} // namespace rq
