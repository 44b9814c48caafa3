// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/CameraIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace rq {
namespace {

struct Place
{
    double lon;
    double lat;
};

MapCameraSet SetOf(const std::vector<Place>& places)
{
    MapCameraSet set;
    const std::uint32_t file = set.AddFile({"/x/Cameras.asc", "Cameras.asc", 1, "0"});
    std::uint32_t line = 0;
    for (const Place& p : places)
        EXPECT_TRUE(set.Add(file, ++line, 1, p.lon, p.lat, {"x", "y", "\"n\"", "0", "0"}, false));
    return set;
}

MapViewport ViewAt(double lon, double lat, int zoom, int width = 1024, int height = 768)
{
    MapViewport view;
    view.centre = ToWorld(lon, lat);
    view.zoom = zoom;
    view.width = width;
    view.height = height;
    return view;
}

// The lines (1 = first camera) of an item's cameras.
std::set<std::uint32_t> LinesOf(const MapCameraSet& set, const CameraIndex& index,
                                const MapItem& item)
{
    std::set<std::uint32_t> lines;
    for (std::uint32_t camera : index.CamerasOf(item))
        lines.insert(set.Cameras()[camera].line);
    return lines;
}

// Three cameras at a Berlin crossing about 100 m apart, one in Paris, one in Madrid.
const std::vector<Place> kEurope = {{13.4050, 52.5200},
                                    {13.4065, 52.5200},
                                    {13.4050, 52.5209},
                                    {2.3522, 48.8566},
                                    {-3.7038, 40.4168}};

TEST(CameraIndex, ClustersPerZoomLevel)
{
    const MapCameraSet set = SetOf(kEurope);
    const CameraIndex index(set.Cameras());
    std::vector<MapItem> items;

    struct Row
    {
        const char* name;
        MapViewport view;
        std::vector<std::set<std::uint32_t>> expected; // the cameras of each item
    };
    // clang-format off
    const Row rows[] = {
        // 64-pixel cells are 22.5 degrees wide at zoom 2: Berlin and Paris share one.
        {"WorldAtZoom2", ViewAt(0.0, 30.0, 2), {{1, 2, 3, 4}, {5}}},
        // A city view: the crossing is one cluster, Paris and Madrid are outside.
        {"BerlinAtZoom12", ViewAt(13.405, 52.52, 12), {{1, 2, 3}}},
        // Close in, 100 m is some 300 pixels: three markers.
        {"BerlinAtZoom18", ViewAt(13.4057, 52.5204, 18), {{1}, {2}, {3}}},
        {"Atlantic", ViewAt(-40.0, 40.0, 8), {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        index.Visible(row.view, items);
        std::vector<std::set<std::uint32_t>> got;
        for (const MapItem& item : items)
            got.push_back(LinesOf(set, index, item));
        std::sort(got.begin(), got.end());
        std::vector<std::set<std::uint32_t>> expected = row.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        for (const MapItem& item : items)
            EXPECT_EQ(item.radius, item.count == 1 ? CameraIndex::kMarkerRadius
                                                   : CameraIndex::ClusterRadius(item.count));
    }
}

TEST(CameraIndex, ClusterSitsAtTheMeanOfItsCameras)
{
    const MapCameraSet set = SetOf(kEurope);
    const CameraIndex index(set.Cameras());
    const MapViewport view = ViewAt(13.405, 52.52, 12);
    std::vector<MapItem> items;
    index.Visible(view, items);
    ASSERT_EQ(items.size(), 1u);
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < 3; ++i) {
        x += view.PixelX(set.Cameras()[std::size_t(i)].WorldX()) / 3.0;
        y += view.PixelY(set.Cameras()[std::size_t(i)].WorldY()) / 3.0;
    }
    EXPECT_NEAR(items[0].px, x, 0.01);
    EXPECT_NEAR(items[0].py, y, 0.01);
}

// Against a plain count: every camera inside the view is in exactly one item, at every
// zoom, and the cells of the world view hold every camera.
TEST(CameraIndex, EveryVisibleCameraOnceAtEveryZoom)
{
    std::mt19937 random(18);
    std::uniform_real_distribution<double> lon(-180.0, 180.0);
    std::uniform_real_distribution<double> lat(-89.0, 89.0);
    std::normal_distribution<double> near(0.0, 0.05);
    std::vector<Place> places;
    for (int i = 0; i < 3000; ++i)
        places.push_back({lon(random), lat(random)});
    for (int i = 0; i < 3000; ++i) // a dense town
        places.push_back({std::clamp(4.9 + near(random), -180.0, 180.0), 52.37 + near(random)});
    places.push_back({180.0, 0.0});
    places.push_back({-180.0, -90.0});
    const MapCameraSet set = SetOf(places);
    const CameraIndex index(set.Cameras());
    std::vector<MapItem> items;

    index.Visible(ViewAt(0.0, 0.0, 0, 256, 256), items);
    std::size_t total = 0;
    for (const MapItem& item : items)
        total += item.count;
    EXPECT_EQ(total, places.size());

    for (int zoom = 0; zoom <= kMaxZoom; zoom += 3) {
        SCOPED_TRACE(zoom);
        const MapViewport view = ViewAt(4.9, 52.37, zoom, 900, 700);
        index.Visible(view, items);
        std::vector<int> seen(places.size(), 0);
        for (const MapItem& item : items)
            for (std::uint32_t camera : index.CamerasOf(item))
                ++seen[camera];
        // And no two drawn items cover each other.
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j)
                ASSERT_GE(std::hypot(items[i].px - items[j].px, items[i].py - items[j].py),
                          items[i].radius + items[j].radius);
        for (std::size_t i = 0; i < places.size(); ++i) {
            const MapCamera& c = set.Cameras()[i];
            const double px = view.PixelX(c.WorldX());
            const double py = view.PixelY(c.WorldY());
            const bool inside = px >= 0 && px < view.width && py >= 0 && py < view.height;
            EXPECT_LE(seen[i], 1);
            if (inside) {
                EXPECT_EQ(seen[i], 1) << "camera " << i;
            }
        }
    }
}

TEST(CameraIndex, OverlappingItemsMerge)
{
    const auto marker = [](double x, double y, std::uint32_t first) {
        return MapItem{x, y, 1, CameraIndex::kMarkerRadius, {{first, 1}}};
    };
    struct Row
    {
        const char* name;
        std::vector<MapItem> items;
        std::vector<std::uint32_t> counts; // after merging, largest first
    };
    const std::vector<Row> rows = {
        {"ApartStayApart", {marker(0, 0, 0), marker(14, 0, 1)}, {1, 1}},
        {"TouchingMerge", {marker(0, 0, 0), marker(13.9, 0, 1)}, {2}},
        {"ClusterTakesItsEdge",
         {MapItem{50, 50, 30, CameraIndex::ClusterRadius(30), {{0, 30}}}, marker(70, 50, 30),
          marker(200, 50, 31)},
         {31, 1}},
        // The merged pair grows and then reaches the third.
        {"Chain", {marker(0, 0, 0), marker(12, 0, 1), marker(22, 0, 2)}, {3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<MapItem> items = row.items;
        CameraIndex::MergeOverlapping(items);
        std::vector<std::uint32_t> counts;
        std::uint32_t ranges = 0;
        for (const MapItem& item : items) {
            counts.push_back(item.count);
            EXPECT_EQ(item.radius, CameraIndex::RadiusFor(item.count));
            for (const CameraRange& range : item.ranges)
                ranges += range.count;
        }
        EXPECT_EQ(counts, row.counts);
        EXPECT_EQ(ranges, std::accumulate(row.counts.begin(), row.counts.end(), 0u));
    }
    // A merged pair sits at the mean of its parts, weighted by their counts.
    std::vector<MapItem> items = {MapItem{0, 0, 3, CameraIndex::ClusterRadius(3), {{0, 3}}},
                                  marker(12, 0, 3)};
    CameraIndex::MergeOverlapping(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0].px, 3.0);
    EXPECT_EQ(items[0].ranges, (std::vector<CameraRange>{{0, 3}, {3, 1}}));
}

TEST(CameraIndex, HitTest)
{
    // clang-format off
    const std::vector<MapItem> items = {
        {100.0, 100.0, 1, 7.0, {}},   // a marker
        {110.0, 100.0, 40, 16.0, {}}, // a cluster overlapping it
        {300.0, 300.0, 1, 7.0, {}},
    };
    struct Row { const char* name; double x, y; int hit; } rows[] = {
        {"MarkerCentre",        100.0, 100.0,  0},
        {"NearerTheMarker",     104.0, 100.0,  0},
        {"NearerTheCluster",    106.0, 100.0,  1},
        {"ClusterOnly",         124.0, 100.0,  1},
        {"JustOnTheEdge",       307.5, 300.0,  2},
        {"JustOutside",         308.5, 300.0, -1},
        {"Nothing",             200.0, 200.0, -1},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CameraIndex::HitTest(items, row.x, row.y), row.hit);
    }
    EXPECT_EQ(CameraIndex::HitTest({}, 1.0, 1.0), -1);
}

TEST(CameraIndex, EmptyAndBounds)
{
    const CameraIndex empty{std::vector<MapCamera>{}};
    std::vector<MapItem> items{{}};
    empty.Visible(ViewAt(0, 0, 3), items);
    EXPECT_TRUE(items.empty());
    WorldPoint min, max;
    EXPECT_FALSE(empty.Bounds(min, max));

    const MapCameraSet set = SetOf(kEurope);
    const CameraIndex index(set.Cameras());
    ASSERT_TRUE(index.Bounds(min, max));
    EXPECT_NEAR(min.x, ToWorld(-3.7038, 0).x, 1e-8);
    EXPECT_NEAR(max.x, ToWorld(13.4065, 0).x, 1e-8);
    EXPECT_NEAR(min.y, ToWorld(0, 52.5209).y, 1e-8);
    EXPECT_NEAR(max.y, ToWorld(0, 40.4168).y, 1e-8);
}

// A camera deleted in the editor keeps its number but is neither drawn nor counted in the
// bounds; the others keep theirs.
TEST(CameraIndex, CamerasRemovedInTheEditorAreLeftOut)
{
    MapCameraSet set = SetOf(kEurope);
    set.CameraAt(4).flags |= MapCamera::kRemoved; // Madrid
    set.CameraAt(0).flags |= MapCamera::kRemoved;
    const CameraIndex index(set.Cameras());
    EXPECT_EQ(index.Size(), 3u);
    std::vector<MapItem> items;
    index.Visible(ViewAt(5, 48, 3), items);
    std::set<std::uint32_t> lines;
    for (const MapItem& item : items) {
        const auto more = LinesOf(set, index, item);
        lines.insert(more.begin(), more.end());
    }
    EXPECT_EQ(lines, (std::set<std::uint32_t>{2, 3, 4}));
    WorldPoint min, max;
    ASSERT_TRUE(index.Bounds(min, max));
    EXPECT_NEAR(min.x, ToWorld(2.3522, 0).x, 1e-8);
}

// A cluster's type counts come from block sums and the cameras at either end of each run:
// checked against a plain count of its cameras for runs that start, end and span anywhere
// (clusters of every size at every fourth zoom, 0 to 127 cameras past a block's start).
TEST(CameraIndex, TypeCountsOfEveryItemMatchItsCameras)
{
    std::mt19937 random(28);
    std::normal_distribution<double> near(0.0, 0.4);
    std::uniform_int_distribution<int> type(0, 5);
    for (std::size_t size : {1u, 63u, 64u, 65u, 128u, 2000u}) {
        SCOPED_TRACE(size);
        MapCameraSet set;
        const std::uint32_t file = set.AddFile({"/x/Cameras.asc", "Cameras.asc", 1, "0"});
        for (std::uint32_t line = 1; line <= size; ++line)
            ASSERT_TRUE(set.Add(file, line, type(random), 8.0 + near(random), 50.0 + near(random),
                                {"x", "y", "\"n\"", "0", "0"}, false));
        set.CameraAt(0).flags |= MapCamera::kRemoved; // not counted either
        const CameraIndex index(set.Cameras());
        std::vector<MapItem> items;
        std::array<std::uint32_t, 6> everything{};
        for (int zoom = 0; zoom <= 16; zoom += 4) {
            SCOPED_TRACE(zoom);
            index.Visible(ViewAt(8.0, 50.0, zoom, 900, 700), items);
            for (const MapItem& item : items) {
                CameraIndex::TypeCounts expected{};
                for (std::uint32_t camera : index.CamerasOf(item))
                    ++expected[set.Cameras()[camera].type];
                ASSERT_EQ(index.TypesOf(item), expected);
                if (zoom == 0)
                    for (std::size_t t = 0; t < 6; ++t)
                        everything[t] += expected[t];
            }
        }
        EXPECT_EQ(std::accumulate(everything.begin(), everything.end(), 0u), size - 1);
    }
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// Two cameras 102 pixels apart at zoom 10, in neighbouring 64-pixel cells of one 128-pixel
// cell: two markers. Cells of the wrong level (one up, 128 pixels) would make them one
// cluster; their circles are far from touching, so no merge does.
TEST(CameraIndex, NeighbouringCellsOfOneLargerCellStayTwoMarkers)
{
    constexpr int kZoom = 10;
    const double worldPixels = 256.0 * std::ldexp(1.0, kZoom);
    // Pixel x 1000 * 128 + 10 and + 112: cells 2000 and 2001 of 64 pixels, cell 1000 of 128.
    // Pixel y in the middle of a 64-pixel row.
    const double x0 = (1000.0 * 128.0 + 10.0) / worldPixels;
    const double x1 = (1000.0 * 128.0 + 112.0) / worldPixels;
    const double y = (1500.0 * 64.0 + 32.0) / worldPixels;
    const LonLat a = ToLonLat({x0, y});
    const LonLat b = ToLonLat({x1, y});
    const MapCameraSet set = SetOf({{a.lon, a.lat}, {b.lon, b.lat}});
    const CameraIndex index(set.Cameras());
    std::vector<MapItem> items;
    const LonLat middle = ToLonLat({(x0 + x1) / 2.0, y});
    index.Visible(ViewAt(middle.lon, middle.lat, kZoom), items);
    ASSERT_EQ(items.size(), 2u);
    std::sort(items.begin(), items.end(),
              [](const MapItem& l, const MapItem& r) { return l.px < r.px; });
    EXPECT_EQ(items[0].count, 1u);
    EXPECT_EQ(items[1].count, 1u);
    EXPECT_NEAR(items[1].px - items[0].px, 102.0, 0.01);
    // One zoom out they are 51 pixels apart in one 64-pixel cell: one cluster.
    index.Visible(ViewAt(middle.lon, middle.lat, kZoom - 1), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].count, 2u);
}

// The drawn radius of a marker and of clusters by their count, by value: 11 px plus 3 per
// power of ten, at most 26.
TEST(CameraIndex, ClusterRadiusByCount)
{
    const struct
    {
        std::uint32_t count;
        double radius;
    } rows[] = {{1, 7.0},     {2, 11.90309},     {10, 14.0},     {100, 17.0},
                {1000, 20.0}, {99999, 25.99996}, {100000, 26.0}, {4000000000u, 26.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_NEAR(CameraIndex::RadiusFor(row.count), row.radius, 1e-4);
    }
    EXPECT_EQ(CameraIndex::kMarkerRadius, 7.0);
}

} // namespace
} // namespace rq
