// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicateSearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stop_token>
#include <thread>
#include <tuple>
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
constexpr int kCellBits = 21;
// How many cameras a band takes between two looks at the stop token.
constexpr std::size_t kStopStep = 1 << 12;
// What a unit vector in single precision may be off, twice over for a pair (and a little).
constexpr double kFloatSlack = 3e-7;
// A bucket of kept cameras in one cell, of one type, past this many gets an index by
// direction, so that many cameras at one spot told apart only by direction stay cheap.
constexpr std::uint32_t kBinnedFrom = 32;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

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

double SquaredDistance(const Vector& a, const Vector& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

std::int64_t CellNumber(double coordinate, double size)
{
    return static_cast<std::int64_t>(std::floor(coordinate / size));
}

// x, y and z in 21 bits each: the key of a neighbour cell is the key plus a fixed step, so
// keys of neighbours grow with the key itself (which the sweep below relies on).
std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    return static_cast<std::uint64_t>(x + kCellOffset) << (2 * kCellBits) |
           static_cast<std::uint64_t>(y + kCellOffset) << kCellBits |
           static_cast<std::uint64_t>(z + kCellOffset);
}

std::uint64_t KeyOf(const Vector& v, double size)
{
    return CellKey(CellNumber(v.x, size), CellNumber(v.y, size), CellNumber(v.z, size));
}

std::int64_t KeyStep(std::int64_t dx, std::int64_t dy, std::int64_t dz)
{
    return dx * (std::int64_t{1} << (2 * kCellBits)) + dy * (std::int64_t{1} << kCellBits) + dz;
}

// The chord on the unit sphere of the farthest pair that may be a duplicate, a little more
// for the rounding of the unit vectors.
double ChordFor(double radius)
{
    const double angle = std::min(radius / kLeastRadius, std::numbers::pi);
    return (2.0 * std::sin(angle / 2.0) * (1.0 + 1e-6) + 1e-9) * (1.0 + 1e-6);
}

// As many threads as give each at least leastSlice items, at most eight (asked: that many).
// Beyond eight the sort and the sweep mostly wait on memory.
unsigned ThreadsFor(std::size_t items, std::size_t leastSlice, unsigned asked)
{
    constexpr unsigned kMostThreads = 8;
    if (asked > 0)
        return asked;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::clamp<std::size_t>(items / leastSlice, 1, std::min(kMostThreads, processors)));
}

// Runs work(first, last) over [0, count) in as many slices as there are threads, the first
// on the caller's thread. Each slice writes only its own part, so the result never depends on
// the threads.
template <class Work> void InSlices(std::size_t count, unsigned threads, const Work& work)
{
    std::vector<std::jthread> others;
    others.reserve(threads);
    for (unsigned t = 1; t < threads; ++t)
        others.emplace_back(
            [&work, count, threads, t] { work(count * t / threads, count * (t + 1) / threads); });
    work(0, count / threads);
}

// Sorts [first, last) on up to `threads` threads: split at the middle by rank, then each half
// on its own thread, and so on. Needs no memory beyond the range itself.
template <class It, class Before>
void SortInParts(It first, It last, unsigned threads, const Before& before)
{
    if (threads <= 1 || last - first < 2) {
        std::sort(first, last, before);
        return;
    }
    const It middle = first + (last - first) / 2;
    std::nth_element(first, middle, last, before);
    std::jthread lower([&] { SortInParts(first, middle, threads / 2, before); });
    SortInParts(middle, last, threads - threads / 2, before);
}

// First pass: which cameras have another camera of the same type within the chord at all.
// Most cameras have none: they are kept whatever the order, and the second pass never looks
// at them. The cameras are sorted by cell and swept with one cursor per neighbouring
// column, so that every look is a step forward in memory. A sort entry is only the key and
// the camera (16 bytes: the sort moves half what it would with the vector in it); the vectors
// stay in the cameras' order, looked up only for a camera found in a cell beside.
class LonelyFilter
{
public:
    LonelyFilter(const std::vector<DuplicateCamera>& cameras, double chord, unsigned threads)
        : m_size(std::max(chord + kFloatSlack, kLeastCell)),
          m_reach((chord + kFloatSlack) * (chord + kFloatSlack)), m_entries(cameras.size()),
          m_vectors(cameras.size())
    {
        InSlices(cameras.size(), threads, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                const Vector v = UnitVector(cameras[i]);
                const std::array<float, 3> f{static_cast<float>(v.x), static_cast<float>(v.y),
                                             static_cast<float>(v.z)};
                m_vectors[i] = f;
                m_entries[i] = {KeyOf({f[0], f[1], f[2]}, m_size), static_cast<std::uint32_t>(i),
                                cameras[i].type};
            }
        });
        // Split at the middle by rank (in place, no second buffer), each half sorted on a
        // thread of its own, down to as many parts as threads. By type within a cell, so that
        // a camera's own kind is beside it; the order among equal entries is of no account:
        // what is marked depends only on which cameras share cells.
        SortInParts(m_entries.begin(), m_entries.end(), threads,
                    [](const Entry& a, const Entry& b) {
                        return a.key != b.key ? a.key < b.key : a.type < b.type;
                    });
    }

    // Marks near[id] for every camera with a neighbour of its type within the chord.
    void Mark(std::vector<std::uint8_t>& near, unsigned threads) const
    {
        InSlices(m_entries.size(), threads,
                 [&](std::size_t first, std::size_t last) { MarkSlice(first, last, near); });
    }

    // Sets near[id] of every marked camera to 1 + its band, of at most `wanted` bands of
    // about as many cameras each, and returns how many there are. A band ends only where a
    // whole column of cells along x holds no marked camera: two cameras in columns two apart
    // are farther than a cell, so more than the chord (with its slack for the vectors'
    // rounding), and no chain of duplicates crosses from one band into another. Each band's
    // second pass then needs nothing of another's.
    unsigned Bands(std::vector<std::uint8_t>& near, unsigned wanted) const
    {
        std::size_t total = 0;
        for (const std::uint8_t n : near)
            total += n;
        wanted = std::clamp(wanted, 1u, 254u);
        const std::size_t share = total / wanted + 1;
        unsigned band = 0;
        std::size_t inBand = 0;
        std::uint64_t lastColumn = 0;
        for (const Entry& e : m_entries) {
            if (near[e.id] == 0)
                continue;
            const std::uint64_t column = e.key >> (2 * kCellBits);
            if (inBand >= share && band + 1 < wanted && column >= lastColumn + 2) {
                ++band;
                inBand = 0;
            }
            near[e.id] = static_cast<std::uint8_t>(1 + band);
            ++inBand;
            lastColumn = column;
        }
        return band + 1;
    }

private:
    struct Entry
    {
        std::uint64_t key;
        std::uint32_t id;
        std::uint8_t type;
    };
    void MarkSlice(std::size_t first, std::size_t last, std::vector<std::uint8_t>& near) const
    {
        if (first >= last)
            return;
        // One cursor per column (dx, dy) around the cell, at the first entry not below the
        // column's cell z - 1.
        std::array<std::size_t, 9> cursor{};
        std::array<std::int64_t, 9> step{};
        for (std::size_t c = 0; c < 9; ++c) {
            step[c] = KeyStep(static_cast<std::int64_t>(c / 3) - 1,
                              static_cast<std::int64_t>(c % 3) - 1, -1);
            cursor[c] = LowerBound(Shifted(m_entries[first].key, step[c]));
        }
        for (std::size_t i = first; i < last; ++i) {
            const Entry& e = m_entries[i];
            // The entries beside it in its own cell first: in a pile of cameras at one spot
            // they settle it.
            bool found = (i > 0 && m_entries[i - 1].key == e.key && IsNear(e, m_entries[i - 1])) ||
                         (i + 1 < m_entries.size() && m_entries[i + 1].key == e.key &&
                          IsNear(e, m_entries[i + 1]));
            for (std::size_t c = 0; c < 9 && !found; ++c) {
                const std::uint64_t low = Shifted(e.key, step[c]);
                const std::uint64_t high = Shifted(low, 2);
                std::size_t& at = cursor[c];
                while (at < m_entries.size() && m_entries[at].key < low)
                    ++at;
                for (std::size_t j = at; j < m_entries.size() && m_entries[j].key <= high; ++j) {
                    if (IsNear(e, m_entries[j])) {
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                near[e.id] = 1;
        }
    }

    bool IsNear(const Entry& e, const Entry& o) const
    {
        if (o.type != e.type || o.id == e.id)
            return false;
        const std::array<float, 3>& a = m_vectors[e.id];
        const std::array<float, 3>& b = m_vectors[o.id];
        const double dx = double{a[0]} - b[0];
        const double dy = double{a[1]} - b[1];
        const double dz = double{a[2]} - b[2];
        return dx * dx + dy * dy + dz * dz <= m_reach;
    }

    static std::uint64_t Shifted(std::uint64_t key, std::int64_t step)
    {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(key) + step);
    }

    std::size_t LowerBound(std::uint64_t key) const
    {
        return static_cast<std::size_t>(
            std::lower_bound(m_entries.begin(), m_entries.end(), key,
                             [](const Entry& e, std::uint64_t k) { return e.key < k; }) -
            m_entries.begin());
    }

    double m_size;
    double m_reach;
    std::vector<Entry> m_entries;
    std::vector<std::array<float, 3>> m_vectors;
};

// The places of many kept cameras of one bucket, for a camera without a direction (which
// agrees with every one of them, so that neither cell nor direction narrows them down): a tree
// that splits them at the median along the widest axis, searched nearest first and only where
// a camera could still be as near as the best so far. Cameras at the very same place are one
// entry, the one kept first, since of two as near that one wins.
class PlaceTree
{
public:
    // Slots in the order they were kept, and the places of all slots.
    PlaceTree(const std::vector<std::uint32_t>& slots, const std::vector<Vector>& points)
    {
        m_entries.reserve(slots.size());
        for (const std::uint32_t slot : slots)
            m_entries.push_back({points[slot], slot, 0});
        // The first kept of each place: stable by place, then the first of each run.
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.p.x, a.p.y, a.p.z) < std::tie(b.p.x, b.p.y, b.p.z);
        });
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                                    [](const Entry& a, const Entry& b) {
                                        return a.p.x == b.p.x && a.p.y == b.p.y && a.p.z == b.p.z;
                                    }),
                        m_entries.end());
        Build(0, m_entries.size());
    }

    // Calls offer(slot) for every entry whose place may lie within reach() metres of q (reach
    // only shrinks as offers are taken).
    template <class Offer, class Reach>
    void Search(const Vector& q, const Offer& offer, const Reach& reach) const
    {
        Search(0, m_entries.size(), q, offer, reach);
    }

private:
    struct Entry
    {
        Vector p;
        std::uint32_t slot;
        std::uint8_t axis; // of the split at this entry (the middle of its range)
    };

    static double Along(const Vector& v, int axis)
    {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    }

    void Build(std::size_t first, std::size_t last)
    {
        if (last - first < 2)
            return;
        std::array<double, 3> low{}, high{};
        for (int a = 0; a < 3; ++a) {
            low[static_cast<std::size_t>(a)] = std::numeric_limits<double>::infinity();
            high[static_cast<std::size_t>(a)] = -std::numeric_limits<double>::infinity();
        }
        for (std::size_t i = first; i < last; ++i)
            for (int a = 0; a < 3; ++a) {
                const double c = Along(m_entries[i].p, a);
                low[static_cast<std::size_t>(a)] = std::min(low[static_cast<std::size_t>(a)], c);
                high[static_cast<std::size_t>(a)] = std::max(high[static_cast<std::size_t>(a)], c);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (high[static_cast<std::size_t>(a)] - low[static_cast<std::size_t>(a)] >
                high[static_cast<std::size_t>(axis)] - low[static_cast<std::size_t>(axis)])
                axis = a;
        const std::size_t middle = first + (last - first) / 2;
        const auto begin = m_entries.begin();
        std::nth_element(
            begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(middle),
            begin + static_cast<std::ptrdiff_t>(last),
            [axis](const Entry& a, const Entry& b) { return Along(a.p, axis) < Along(b.p, axis); });
        m_entries[middle].axis = static_cast<std::uint8_t>(axis);
        Build(first, middle);
        Build(middle + 1, last);
    }

    template <class Offer, class Reach>
    void Search(std::size_t first, std::size_t last, const Vector& q, const Offer& offer,
                const Reach& reach) const
    {
        while (last > first) {
            if (last - first == 1) {
                OfferIfNear(m_entries[first], q, offer, reach);
                return;
            }
            const std::size_t middle = first + (last - first) / 2;
            const Entry& split = m_entries[middle];
            const double along = Along(q, split.axis) - Along(split.p, split.axis);
            OfferIfNear(split, q, offer, reach);
            // The near side first, so that the reach has shrunk before the far side is asked.
            if (along < 0.0) {
                Search(first, middle, q, offer, reach);
                if (-along - kLineSlack > reach())
                    return;
                first = middle + 1;
            } else {
                Search(middle + 1, last, q, offer, reach);
                if (along - kLineSlack > reach())
                    return;
                last = middle;
            }
        }
    }

    // Only an entry that may be as near as the best so far is offered: the offer looks up the
    // camera, which costs more than its place at hand.
    template <class Offer, class Reach>
    static void OfferIfNear(const Entry& e, const Vector& q, const Offer& offer, const Reach& reach)
    {
        const double line = std::sqrt(SquaredDistance(e.p, q));
        if (line - kLineSlack <= reach())
            offer(e.slot);
    }

    // What a straight line in metres between two places may be off.
    static constexpr double kLineSlack = 1e-6;
    std::vector<Entry> m_entries;
};

// Second pass: the cameras kept so far, by cell and type, each bucket in the order they were
// kept. Cells are twice the chord, so a camera looks into the two cells nearest it along each
// axis: eight in all. A bucket that grows large is also indexed by direction.
class KeptCameras
{
public:
    KeptCameras(const std::vector<DuplicateCamera>& cameras, std::vector<std::uint32_t> ids,
                const std::vector<Vector>& points, double chord, double angle)
        : m_cameras(cameras), m_points(points), m_size(std::max(2.0 * chord, 2.0 * kLeastCell)),
          m_mostBins(std::clamp(static_cast<int>(360.0 / (angle + 1e-3)), 1, 1 << 16)),
          m_ids(std::move(ids))
    {
        m_slots.resize(std::bit_ceil(std::max<std::size_t>(16, 2 * m_ids.size())));
        m_mask = m_slots.size() - 1;
        m_nodes.reserve(m_ids.size());
    }

    // The eight cells around v, the one it lies in first.
    std::array<std::uint64_t, 8> CellsAround(const Vector& v) const
    {
        std::array<std::int64_t, 3> low{};
        const std::array<double, 3> at{v.x / m_size, v.y / m_size, v.z / m_size};
        for (std::size_t a = 0; a < 3; ++a) {
            const double floor = std::floor(at[a]);
            low[a] = static_cast<std::int64_t>(floor) - (at[a] - floor < 0.5 ? 1 : 0);
        }
        std::array<std::uint64_t, 8> keys{};
        std::size_t own = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            keys[k] = CellKey(low[0] + static_cast<std::int64_t>(k >> 2 & 1),
                              low[1] + static_cast<std::int64_t>(k >> 1 & 1),
                              low[2] + static_cast<std::int64_t>(k & 1));
            if (keys[k] == KeyOf(v, m_size))
                own = k;
        }
        // Its own cell first: the nearest camera is most often there, and what is found
        // there narrows the search of the others.
        std::swap(keys[0], keys[own]);
        return keys;
    }

    void Add(std::uint32_t slot, const Vector& v)
    {
        const DuplicateCamera& c = m_cameras[Camera(slot)];
        Bucket& bucket = m_buckets[FindOrAdd(KeyOf(v, m_size), c.type)];
        const auto node = static_cast<std::uint32_t>(m_nodes.size());
        m_nodes.push_back({slot, kNone});
        if (bucket.tail == kNone)
            bucket.head = node;
        else
            m_nodes[bucket.tail].next = node;
        bucket.tail = node;
        ++bucket.count;
        if (bucket.tree)
            ++bucket.sinceTree;
        // Indexed from kBinnedFrom on, indexed anew with more bins each time it doubles, so
        // that a bin holds a handful whatever the bucket's size (up to the bins the angle
        // allows).
        if (bucket.count == kBinnedFrom ||
            (bucket.index && bucket.count == 2 * bucket.index->builtAt &&
             bucket.index->bins.size() < static_cast<std::size_t>(m_mostBins)))
            BuildIndex(bucket);
        else if (bucket.index)
            AddToIndex(*bucket.index, slot);
    }

    // Calls visit(slot) for each kept camera of `type` in `cell` whose direction may agree
    // with d, in the order they were kept; visit returns false to end the bucket early.
    template <class Visit>
    void ForEachIn(std::uint64_t cell, std::uint8_t type, const CameraDirection& d,
                   Visit&& visit) const
    {
        const std::size_t b = Find(cell, type);
        if (b == kNone)
            return;
        const Bucket& bucket = m_buckets[b];
        if (!bucket.index || d.dirType == 0) {
            for (std::uint32_t n = bucket.head; n != kNone; n = m_nodes[n].next)
                if (!visit(m_nodes[n].slot))
                    return;
            return;
        }
        for (const std::uint32_t slot : bucket.index->all)
            if (!visit(slot))
                break;
        std::array<int, 6> bins{};
        std::size_t count = 0;
        const auto addAround = [&](double degrees) {
            const Index& index = *bucket.index;
            const int size = static_cast<int>(index.bins.size());
            const int centre = index.BinOf(degrees);
            for (int delta = -1; delta <= 1; ++delta) {
                const int bin = (centre + delta + size) % size;
                if (std::find(bins.begin(), bins.begin() + static_cast<std::ptrdiff_t>(count),
                              bin) == bins.begin() + static_cast<std::ptrdiff_t>(count))
                    bins[count++] = bin;
            }
        };
        addAround(d.degrees);
        if (d.dirType == 2)
            addAround(d.degrees + 180.0);
        // Each list in the order kept; one list ended early ends only that list.
        for (std::size_t k = 0; k < count; ++k)
            for (const std::uint32_t slot : bucket.index->bins[static_cast<std::size_t>(bins[k])])
                if (!visit(slot))
                    break;
    }

    // For a camera without a direction: calls offer(slot) for each kept camera of `type` in
    // `cell` that may lie within reach() metres of its place, a crowded bucket by the tree of
    // its places (built at the first such camera: every camera with a direction is taken
    // before). offer returns false when nothing later in the kept order can be nearer.
    template <class Offer, class Reach>
    void ForEachNear(std::uint64_t cell, std::uint8_t type, const Vector& point, Offer&& offer,
                     const Reach& reach)
    {
        const std::size_t b = Find(cell, type);
        if (b == kNone)
            return;
        Bucket& bucket = m_buckets[b];
        if (bucket.count < kBinnedFrom) {
            for (std::uint32_t n = bucket.head; n != kNone; n = m_nodes[n].next)
                if (!offer(m_nodes[n].slot))
                    return;
            return;
        }
        // Kept since: only cameras without a direction, none within the radius of another,
        // so few in a bucket; past a handful the tree is made anew.
        if (!bucket.tree || bucket.sinceTree >= kBinnedFrom) {
            std::vector<std::uint32_t> slots;
            slots.reserve(bucket.count);
            for (std::uint32_t n = bucket.head; n != kNone; n = m_nodes[n].next)
                slots.push_back(m_nodes[n].slot);
            bucket.tree = std::make_unique<PlaceTree>(slots, m_points);
            bucket.treeTail = bucket.tail;
            bucket.sinceTree = 0;
        }
        bucket.tree->Search(
            point, [&offer](std::uint32_t slot) { offer(slot); }, reach);
        for (std::uint32_t n = m_nodes[bucket.treeTail].next; n != kNone; n = m_nodes[n].next)
            if (!offer(m_nodes[n].slot))
                return;
    }

    std::uint32_t Camera(std::uint32_t slot) const { return m_ids[slot]; }

private:
    struct Index
    {
        std::vector<std::uint32_t> all; // DirType 0
        // Each bin at least as wide as the angle (and a little), so that the directions that
        // may agree with one are in its bin and the two beside it.
        std::vector<std::vector<std::uint32_t>> bins;
        std::uint32_t builtAt = 0;

        int BinOf(double degrees) const
        {
            const int count = static_cast<int>(bins.size());
            degrees = std::fmod(degrees, 360.0);
            if (degrees < 0.0)
                degrees += 360.0;
            return std::min(count - 1, static_cast<int>(degrees * count / 360.0));
        }
    };
    struct Bucket
    {
        std::uint32_t head = kNone;
        std::uint32_t tail = kNone;
        std::uint32_t count = 0;
        std::unique_ptr<Index> index;
        std::unique_ptr<PlaceTree> tree;
        std::uint32_t treeTail = kNone; // the last node in the tree
        std::uint32_t sinceTree = 0;
    };
    struct Slot
    {
        std::uint64_t cell = 0;
        std::uint32_t type = kNone; // kNone: empty
        std::uint32_t bucket = 0;
    };
    struct Node
    {
        std::uint32_t slot;
        std::uint32_t next;
    };

    void AddToIndex(Index& index, std::uint32_t slot) const
    {
        const DuplicateCamera& c = m_cameras[Camera(slot)];
        if (c.dirType == 0) {
            index.all.push_back(slot);
            return;
        }
        const int first = index.BinOf(c.degrees);
        index.bins[static_cast<std::size_t>(first)].push_back(slot);
        if (c.dirType == 2) {
            const int second = index.BinOf(c.degrees + 180.0);
            if (second != first)
                index.bins[static_cast<std::size_t>(second)].push_back(slot);
        }
    }

    void BuildIndex(Bucket& bucket) const
    {
        bucket.index = std::make_unique<Index>();
        bucket.index->bins.resize(static_cast<std::size_t>(std::min(
            m_mostBins, std::max(static_cast<int>(360 / 10), static_cast<int>(bucket.count / 4)))));
        bucket.index->builtAt = bucket.count;
        for (std::uint32_t n = bucket.head; n != kNone; n = m_nodes[n].next)
            AddToIndex(*bucket.index, m_nodes[n].slot);
    }

    std::size_t Hash(std::uint64_t cell, std::uint32_t type) const
    {
        return ((cell ^ (std::uint64_t{type} << 61)) * 0x9E3779B97F4A7C15ull) >> 20 & m_mask;
    }

    // The bucket of a cell and type, made when missing.
    std::size_t FindOrAdd(std::uint64_t cell, std::uint32_t type)
    {
        if (2 * (m_buckets.size() + 1) > m_slots.size())
            Grow();
        std::size_t i = Hash(cell, type);
        while (m_slots[i].type != kNone && (m_slots[i].cell != cell || m_slots[i].type != type))
            i = (i + 1) & m_mask;
        if (m_slots[i].type != kNone)
            return m_slots[i].bucket;
        m_slots[i] = {cell, type, static_cast<std::uint32_t>(m_buckets.size())};
        m_buckets.emplace_back();
        return m_buckets.size() - 1;
    }
    std::size_t Find(std::uint64_t cell, std::uint32_t type) const
    {
        std::size_t i = Hash(cell, type);
        while (m_slots[i].type != kNone && (m_slots[i].cell != cell || m_slots[i].type != type))
            i = (i + 1) & m_mask;
        return m_slots[i].type == kNone ? kNone : m_slots[i].bucket;
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (s.type == kNone)
                continue;
            std::size_t i = Hash(s.cell, s.type);
            while (m_slots[i].type != kNone)
                i = (i + 1) & m_mask;
            m_slots[i] = s;
        }
    }

    const std::vector<DuplicateCamera>& m_cameras;
    const std::vector<Vector>& m_points; // by slot
    double m_size;
    int m_mostBins;
    std::vector<std::uint32_t> m_ids; // the camera of each slot (its place in the keep order)
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<Bucket> m_buckets;
    std::vector<Node> m_nodes;
};

// A place on the ellipsoid in metres from its centre. The straight line between two places is
// never longer than the geodesic, and shorter by less than c^3 / (24 r^2) for a line of c
// metres (r the least radius of curvature): at most a millimetre at the largest radius, so
// it settles most pairs without the geodesic.
Vector EllipsoidPoint(const DuplicateCamera& c)
{
    constexpr double kA = 6378137.0;
    constexpr double kF = 1.0 / 298.257223563;
    constexpr double kE2 = kF * (2.0 - kF);
    const double lat = c.Lat() * (std::numbers::pi / 180.0);
    const double lon = c.Lon() * (std::numbers::pi / 180.0);
    const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
    return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon),
            n * (1.0 - kE2) * std::sin(lat)};
}

// The nearest kept camera within the radius, by the geodesic, asked of GeographicLib only
// where the straight line leaves it open: near the radius, or against another candidate as
// near; ties go to the slot kept first.
class Nearest
{
public:
    Nearest(const DuplicateCamera& camera, double radius) : m_camera(camera), m_radius(radius) {}

    // True when the candidate is at the very spot (nothing can be nearer).
    bool Offer(std::uint32_t slot, const DuplicateCamera& other, double line)
    {
        // What GeographicLib gives lies within [low, high]: the line, less its own rounding,
        // and the line with the most a curve of the ellipsoid can add to it.
        const double low = line - 1e-6;
        if (low > m_radius)
            return false;
        const double high = line + Slack(line);
        Candidate candidate{slot, &other, low, high, line == 0.0 ? 0.0 : -1.0};
        if (high > m_radius && Exact(candidate) > m_radius)
            return false;
        if (m_best.slot == kNone || high < m_best.low) {
            m_best = candidate;
        } else if (low <= m_best.high) {
            const double a = Exact(candidate);
            const double b = Exact(m_best);
            if (a < b || (a == b && slot < m_best.slot))
                m_best = candidate;
        }
        return line == 0.0;
    }
    std::uint32_t Best() const { return m_best.slot; }
    // How far a candidate may be, in metres along the straight line, and still be offered to
    // any purpose.
    double Reach() const
    {
        return m_best.slot == kNone ? m_radius : std::min(m_radius, m_best.high);
    }
    double Metres() { return Exact(m_best); }

private:
    struct Candidate
    {
        std::uint32_t slot = kNone;
        const DuplicateCamera* other = nullptr;
        double low = 0.0, high = 0.0;
        double exact = -1.0;
    };
    static double Slack(double line)
    {
        return line * line * line / (24.0 * kLeastRadius * kLeastRadius) * 1.01 + 1e-6;
    }
    double Exact(Candidate& c) const
    {
        if (c.exact < 0.0)
            c.exact =
                EllipsoidDistance(m_camera.Lon(), m_camera.Lat(), c.other->Lon(), c.other->Lat());
        return c.exact;
    }

    const DuplicateCamera& m_camera;
    double m_radius;
    Candidate m_best;
};

// The marked cameras of each band (near[i] is 1 + the band, 0 for none) in the order they
// are taken: by KeepRank, within a rank in their own order.
std::vector<std::vector<std::uint32_t>> KeepOrders(const std::vector<DuplicateCamera>& cameras,
                                                   const std::vector<std::uint8_t>& near,
                                                   unsigned bands)
{
    const auto rankOf = [](const DuplicateCamera& c) {
        return static_cast<std::size_t>(KeepRank(c.dirType != 0, c.hasSpeed != 0));
    };
    std::vector<std::array<std::size_t, 5>> starts(bands, std::array<std::size_t, 5>{});
    for (std::size_t i = 0; i < cameras.size(); ++i)
        if (near[i])
            ++starts[near[i] - 1u][rankOf(cameras[i]) + 1];
    std::vector<std::vector<std::uint32_t>> orders(bands);
    for (unsigned b = 0; b < bands; ++b) {
        for (std::size_t r = 1; r < starts[b].size(); ++r)
            starts[b][r] += starts[b][r - 1];
        orders[b].resize(starts[b].back());
    }
    for (std::size_t i = 0; i < cameras.size(); ++i)
        if (near[i]) {
            const unsigned b = near[i] - 1u;
            orders[b][starts[b][rankOf(cameras[i])]++] = static_cast<std::uint32_t>(i);
        }
    return orders;
}

// Second pass over one band's marked cameras in their keep order: each against the cameras of
// the band kept before it. done counts the cameras taken, tick (if any) is called now and
// then; false when the stop asked for it.
bool TakeInTurn(const std::vector<DuplicateCamera>& cameras,
                const std::vector<std::uint32_t>& order, const DuplicateOptions& options,
                double radius, double chord, const std::stop_token& stop,
                std::atomic<std::size_t>& done, const std::function<void()>& tick,
                std::vector<DuplicateOf>& duplicates)
{
    const double chordSquared = chord * chord;
    std::vector<Vector> vectors(order.size());
    std::vector<Vector> points(order.size());
    for (std::size_t s = 0; s < order.size(); ++s) {
        vectors[s] = UnitVector(cameras[order[s]]);
        points[s] = EllipsoidPoint(cameras[order[s]]);
    }
    KeptCameras kept(cameras, order, points, chord, options.angle);

    for (std::size_t n = 0; n < order.size(); ++n) {
        if (n % kStopStep == 0) {
            if (stop.stop_requested())
                return false;
            if (tick)
                tick();
            done += std::min(kStopStep, order.size() - n);
        }
        const std::uint32_t i = order[n];
        const DuplicateCamera& c = cameras[i];
        const Vector& v = vectors[n];
        // Slots are the places in the keep order: of two as near, the one kept first wins.
        Nearest nearest(c, radius);
        const CameraDirection direction = c.Direction();
        const auto offer = [&](std::uint32_t slot) {
            const DuplicateCamera& o = cameras[order[slot]];
            if (!DirectionsAgree(direction, o.Direction(), options.angle) ||
                SquaredDistance(v, vectors[slot]) > chordSquared)
                return true;
            // Nothing later in this bucket can be nearer than the same spot.
            return !nearest.Offer(slot, o, std::sqrt(SquaredDistance(points[n], points[slot])));
        };
        for (const std::uint64_t cell : kept.CellsAround(v)) {
            if (direction.dirType == 0)
                kept.ForEachNear(cell, c.type, points[n], offer,
                                 [&nearest] { return nearest.Reach(); });
            else
                kept.ForEachIn(cell, c.type, direction, offer);
        }
        const std::uint32_t best = nearest.Best();
        const double bestMetres = best == kNone ? 0.0 : nearest.Metres();
        if (best != kNone)
            duplicates.push_back({i, order[best], static_cast<float>(bestMetres)});
        else
            kept.Add(static_cast<std::uint32_t>(n), v);
    }
    return true;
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
                                 const DuplicateProgress& progress, unsigned threads)
{
    DuplicateFindings findings;
    findings.cameras = cameras.size();
    if (cameras.empty() || cameras.size() >= kNone)
        return findings;
    const double radius = std::clamp(options.radius, 0.0, DuplicateOptions::kMostRadius);
    const double chord = ChordFor(radius);

    std::vector<std::uint8_t> near(cameras.size(), 0);
    unsigned bands = 1;
    {
        const unsigned firstThreads = ThreadsFor(cameras.size(), std::size_t{1} << 16, threads);
        const LonelyFilter filter(cameras, chord, firstThreads);
        if (stop.stop_requested()) {
            findings.stopped = true;
            return findings;
        }
        filter.Mark(near, firstThreads);
        std::size_t marked = 0;
        for (const std::uint8_t n : near)
            marked += n;
        bands = filter.Bands(near, ThreadsFor(marked, std::size_t{1} << 13, threads));
    }
    const std::vector<std::vector<std::uint32_t>> orders = KeepOrders(cameras, near, bands);
    std::size_t total = 0;
    for (const auto& order : orders)
        total += order.size();
    {
        std::vector<std::vector<DuplicateOf>> found(bands);
        std::vector<std::uint8_t> finished(bands, 0);
        std::atomic<std::size_t> done{0};
        const std::function<void()> tick = [&] {
            if (progress)
                progress(std::min(done.load(), total), total);
        };
        const auto take = [&](unsigned b) {
            finished[b] = TakeInTurn(cameras, orders[b], options, radius, chord, stop, done,
                                     b == 0 ? tick : std::function<void()>{}, found[b])
                              ? 1
                              : 0;
        };
        {
            std::vector<std::jthread> others;
            for (unsigned b = 1; b < bands; ++b)
                others.emplace_back([&take, b] { take(b); });
            take(0);
            for (std::jthread& other : others) {
                tick();
                other.join();
            }
        }
        findings.stopped = std::find(finished.begin(), finished.end(), 0) != finished.end();
        std::size_t count = 0;
        for (const auto& f : found)
            count += f.size();
        findings.duplicates.reserve(count);
        for (const auto& f : found)
            findings.duplicates.insert(findings.duplicates.end(), f.begin(), f.end());
    }
    std::sort(findings.duplicates.begin(), findings.duplicates.end(),
              [](const DuplicateOf& a, const DuplicateOf& b) { return a.camera < b.camera; });
    if (progress && !findings.stopped)
        progress(cameras.size(), cameras.size());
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
