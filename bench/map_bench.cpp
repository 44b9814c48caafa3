// SPDX-License-Identifier: GPL-3.0-or-later
// Times the map on 10,000, 100,000 and 1,000,000 cameras: reading them from camera files by
// the export's rules, building the index, and drawing a frame (offscreen, into a QImage) of
// the whole world, of a city and of a city while it is dragged. Prints figures; asserts
// nothing. The cameras are made up: most of them around 300 European towns, the rest
// spread over the world, so that the city view is as crowded as a real one.
//   radarquill-map-bench [WORK_FOLDER]
#include "map/CameraIndex.h"
#include "map/MapCameras.h"
#include "map/WebMercator.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"
#include "ui/map/MapRenderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The cast to a double count of milliseconds keeps the fraction, so a frame of 250 microseconds
// comes out as 0.25 and not 0.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A centre in degrees, longitude first; the brace initialisers in Towns() rely on that order.
struct Town
{
    double lon;
    double lat;
};

// The fixed seed gives the same towns on each call, so the three camera counts are measured over
// one geography.
std::vector<Town> Towns()
{
    std::mt19937 random(18);
    std::uniform_real_distribution<double> lon(-9.0, 28.0);
    std::uniform_real_distribution<double> lat(37.0, 58.0);
    std::vector<Town> towns = {{4.89, 52.37}}; // the city view's town first
    while (towns.size() < 300)
        towns.push_back({lon(random), lat(random)});
    return towns;
}

// Camera files of `count` cameras in 100 files, in the layout the import writes.
std::vector<rq::MapFile> WriteCameras(const QString& folder, std::size_t count)
{
    // Seeding with the count makes each size repeatable from run to run.
    std::mt19937 random(static_cast<unsigned>(count));
    const std::vector<Town> towns = Towns();
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> town(0, towns.size() - 1);
    std::normal_distribution<double> near(0.0, 0.08);
    std::uniform_real_distribution<double> anyLon(-170.0, 170.0);
    std::uniform_real_distribution<double> anyLat(-55.0, 70.0);
    std::uniform_int_distribution<int> direction(0, 359);
    std::vector<rq::MapFile> files;
    constexpr std::size_t kFiles = 100;
    std::size_t written = 0;
    for (std::size_t f = 0; f < kFiles; ++f) {
        // The first count % kFiles files take one camera more, so no remainder is lost: 250
        // cameras would give 50 files of 3 and 50 of 2.
        const std::size_t here = count / kFiles + (f < count % kFiles ? 1 : 0);
        std::string text = "; Generic Ascii file created by Radarquill. (Extended with DirType "
                           "and Direction).\r\n\r\n";
        char line[128];
        // `written` runs on across the files while `i` restarts in each, so the camera names stay
        // unique and the patterns below do not begin again with every file.
        for (std::size_t i = 0; i < here; ++i, ++written) {
            double lon = 0.0;
            double lat = 0.0;
            // Seven cameras in ten lie around a town. Remainder 0 always goes to the first town,
            // so of 1,000,000 cameras it gets 100,000 plus its random share of the other 600,000,
            // which is what crowds the city view.
            if (written % 10 < 7) {
                const Town& t = towns[written % 10 == 0 ? 0 : town(random)];
                lon = t.lon + near(random);
                // A degree of latitude is longer on the ground than one of longitude. At 52.37
                // north the spreads of 0.08 and 0.048 degrees are about 5.4 km and 5.3 km, so the
                // town comes out nearly round.
                lat = t.lat + near(random) * 0.6;
            } else {
                lon = anyLon(random);
                lat = anyLat(random);
            }
            // Every third camera gets a direction from 0 to 359; the others are written with 0, 0.
            const int dirType = written % 3 == 0 ? 1 : 0;
            std::snprintf(line, sizeof line, "%.5f, %.5f, \"Camera %zu\", %d, %d\r\n", lon, lat,
                          written, dirType, dirType ? direction(random) : 0);
            text += line;
        }
        const std::string path =
            (folder + QStringLiteral("/Fixed_%1_050.asc").arg(f)).toStdString();
        // One failed write gives up the whole set: the caller gets an empty list, not a partial
        // one.
        if (!rq::WriteWholeFile(path, text))
            return {};
        files.push_back({path, "Fixed_050.asc", 1, "50"});
    }
    return files;
}

struct Times
{
    double best = 0.0;
    double median = 0.0;
};

// Calls f with the run number and times each call whole, including the painter that the callers
// create and destroy inside it. `runs` must be at least 1, since front() needs an element. With 7
// runs the median is element 3 of the sorted times.
template <class F> Times Measure(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f(i);
        times.push_back(Ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const rq::cSettingsClass settings =
        rq::cSettingsClass::FromText("[Settings]\r\nSourceStructure=2\r\n[Mobile]\r\nmobile\r\n");
    constexpr int kWidth = 1280;
    constexpr int kHeight = 800;
    constexpr int kRuns = 7;
    // All frames are painted into this one image, so allocating it is not part of any figure.
    QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

    std::printf("map benchmark: frames of %dx%d drawn into a QImage, best and median of %d\n",
                kWidth, kHeight, kRuns);
    std::printf("  %9s %10s %10s %10s %12s %12s %12s %11s\n", "cameras", "read ms", "index ms",
                "first ms", "world ms", "city ms", "drag ms", "city items");
    for (std::size_t count : {std::size_t{10000}, std::size_t{100000}, std::size_t{1000000}}) {
        const QString folder = work + QStringLiteral("/%1").arg(count);
        QDir().mkpath(folder);
        const std::vector<rq::MapFile> files = WriteCameras(folder, count);

        // Reading, the index and the first frame once, as the window does on opening.
        const auto start = Clock::now();
        rq::MapCameraSet cameras;
        rq::LoadMapCameras(files, settings, cameras);
        const auto read = Clock::now();
        const rq::CameraIndex index(cameras.Cameras());
        const auto built = Clock::now();
        rq::MapRenderer renderer(cameras, index);
        rq::MapViewport world;
        world.width = kWidth;
        world.height = kHeight;
        rq::WorldPoint min, max;
        index.Bounds(min, max);
        world.zoom = rq::ZoomToFit(min.x, min.y, max.x, max.y, kWidth, kHeight, 30);
        world.centre = {(min.x + max.x) / 2, (min.y + max.y) / 2};
        {
            // The block ends the painter before the clock is read, and before the next painter
            // opens on the same image, which can have only one at a time.
            QPainter painter(&frame);
            renderer.Render(painter, world);
        }
        const auto first = Clock::now();

        const Times worldTimes = Measure(kRuns, [&](int) {
            QPainter painter(&frame);
            renderer.Render(painter, world);
        });
        // The copy keeps the frame size; only the zoom and centre change. The centre must stay
        // equal to the first entry of Towns(), or the view misses the crowded town.
        rq::MapViewport city = world;
        city.zoom = 13;
        city.centre = rq::ToWorld(4.89, 52.37);
        const Times cityTimes = Measure(kRuns, [&](int) {
            QPainter painter(&frame);
            renderer.Render(painter, city);
        });
        // Taken before the drag frames, so that the count belongs to the city view.
        const std::size_t cityItems = renderer.Items().size();
        // Dragging: a frame per 8 pixels moved, 60 frames; the figures are per frame.
        std::vector<double> drags;
        rq::MapViewport moving = city;
        for (int i = 0; i < 60; ++i) {
            // Dividing by the scale turns 8 pixels into world units. The view moves before the
            // clock starts and never returns, so each frame shows a new place, 480 pixels along by
            // the end.
            moving.centre.x += 8.0 / moving.Scale();
            const auto t0 = Clock::now();
            QPainter painter(&frame);
            renderer.Render(painter, moving);
            // Ended by hand so that finishing the painting falls inside the measured time; the
            // destructor would run only after the clock is read.
            painter.end();
            drags.push_back(Ms(Clock::now() - t0));
        }
        std::sort(drags.begin(), drags.end());
        std::printf("  %9zu %10.1f %10.1f %10.1f %5.1f/%5.1f %5.1f/%5.1f %5.1f/%5.1f %11zu\n",
                    cameras.Size(), Ms(read - start), Ms(built - read), Ms(first - start),
                    worldTimes.best, worldTimes.median, cityTimes.best, cityTimes.median,
                    drags.front(), drags[drags.size() / 2], cityItems);
        // Each size is deleted before the next is written, so the work folder holds one set at a
        // time.
        QDir(folder).removeRecursively();
    }
    std::printf("  first ms: reading + index + the first frame of the whole collection, what "
                "opening the map costs (goal: under 1000 ms for 1,000,000)\n");
    std::printf("  world, city, drag: one frame, best/median (drag: 60 frames of a city view "
                "moved 8 pixels each)\n");
    return 0;
}
