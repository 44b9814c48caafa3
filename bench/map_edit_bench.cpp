// SPDX-License-Identifier: GPL-3.0-or-later
// Edit mode on a large collection (bench/map_bench.sh): the frames of a camera dragged in the
// map window with 1,000,000 cameras loaded (each goal: within 16 ms, 60 frames a second), the
// step when it is dropped, and saving one change in a file of 100,000 lines next to cp of it.
#include "edit/CameraFileDocument.h"
#include "edit/CameraLineEdit.h"
#include "map/MapCameras.h"
#include "platform/MemoryUserSettingsStore.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapEditMode.h"
#include "ui/map/frmMap.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures
{
    // Of fills these by position, so the order of the fields must match its return statement.
    double best, median, worst;
};

// Taking the vector by value lets the sort leave the caller's times in the order they were
// measured. The vector must hold at least one time, as front and back are read unchecked. With an
// even count the upper of the two middle values is the median: of 60 frames, index 30, the 31st
// smallest.
Figures Of(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

// count cameras in files of 100,000, spread over the Netherlands; the first one in Amsterdam.
std::vector<rq::MapFile> WriteCollection(const std::string& folder, std::size_t count)
{
    // The seed is fixed, so that repeated runs of one build measure the same collection.
    std::mt19937 random(27);
    std::uniform_real_distribution<double> lon(3.4, 7.2), lat(50.8, 53.5);
    std::vector<rq::MapFile> files;
    // done counts cameras across the files and n counts the files: 1,000,000 cameras give ten
    // files, numbered 100 to 109.
    for (std::size_t done = 0, n = 0; done < count; ++n) {
        const std::string name = "Fixed_Camera_" + std::to_string(100 + n) + ".asc";
        const std::string path = folder + "/" + name;
        // Binary mode keeps the line ends exactly as written below, on any platform.
        std::ofstream out(path, std::ios::binary);
        // The heading and the empty line after it take indexes 0 and 1, so the first camera stands
        // at index 2. The saving loop in main counts on this.
        out << "; Generic Ascii file created by Radarquill. (Extended with DirType and "
               "Direction).\r\n\r\n";
        for (std::size_t i = 0; i < 100000 && done < count; ++i, ++done) {
            double x = lon(random), y = lat(random);
            // None within some 300 m of the first, which is dragged: a marker of its own.
            while (std::abs(x - 4.89) < 0.005 && std::abs(y - 52.37) < 0.003) {
                // Both coordinates are drawn anew, and the loop tests the new pair again before it
                // is accepted.
                x = lon(random);
                y = lat(random);
            }
            // Camera 0 replaces its random place with the point that main centres the view on and
            // presses the mouse at.
            if (done == 0) {
                x = 4.89;
                y = 52.37;
            }
            // The last number runs from 0 to 359 and starts over: camera 361 gets 1.
            out << rq::FormatCoordinate(x) << ", " << rq::FormatCoordinate(y) << ", \"Camera "
                << done << "\", 1, " << (done % 360) << "\r\n";
        }
        // The stream goes out of scope right after this, which flushes and closes the file before
        // the caller reads it.
        files.push_back({path, name, 1, std::to_string(100 + n)});
    }
    return files;
}

void Mouse(QWidget* canvas, QEvent::Type type, QPointF at)
{
    // By the time of a release the button is no longer held, so the set of pressed buttons is
    // empty then.
    QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent returns only after the event has been handled, so a time taken around this call
    // includes the handling.
    QApplication::sendEvent(canvas, &event);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this has to come first. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    // The subfolder keeps the files apart from whatever else a folder given on the command line
    // holds, since it is deleted whole at the end.
    const std::string work =
        (argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path()).toStdString() + "/edit";
    QDir().mkpath(QString::fromStdString(work));
    const auto settings = std::make_shared<const rq::cSettingsClass>(
        rq::cSettingsClass::FromText("[Settings]\r\nSourceStructure=2\r\n"));

    // The window with 1,000,000 cameras, in edit mode, the Amsterdam camera selected.
    constexpr std::size_t kCameras = 1000000;
    const std::vector<rq::MapFile> files = WriteCollection(work, kCameras);
    rq::MapCameraSet cameras;
    rq::LoadMapCameras(files, *settings, cameras);
    rq::MemoryUserSettingsStore store;
    store.Write(rq::kSettingMapTileServer, "");
    store.Write(rq::kSettingMapView, "4.890000 52.370000 17");
    rq::cNamesClass names;
    // The set is moved into the window; from here on the cameras are read through
    // window.Cameras().
    rq::frmMap window(std::move(cameras), names, store);
    rq::MapEditMode* edit = window.EnableEditing({work, settings, nullptr});
    window.resize(1280, 860);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "map edit benchmark: the window was never shown\n");
        return 1;
    }
    window.Canvas()->SetView(rq::ToWorld(4.89, 52.37), 17);
    edit->SetActive(true);
    rq::MapCanvas* canvas = window.Canvas();
    // Painting once before the clock starts keeps the cost of the first full frame out of the
    // drag's figures.
    canvas->repaint();
    const rq::MapViewport view = canvas->Viewport();
    const QPointF start(view.PixelX(rq::ToWorld(4.89, 52.37).x),
                        view.PixelY(rq::ToWorld(4.89, 52.37).y));

    // A drag of 60 frames, 3 pixels each, every frame painted at once as the window would.
    Mouse(canvas, QEvent::MouseButtonPress, start);
    std::vector<double> frames;
    for (int i = 1; i <= 60; ++i) {
        const auto t0 = Clock::now();
        // Positions are counted from the start, not from the previous frame: frame 60 lies at 180,
        // 60, just where the release follows.
        Mouse(canvas, QEvent::MouseMove, start + QPointF(3.0 * i, 1.0 * i));
        // repaint paints before it returns, whereas update would only queue the painting and leave
        // it out of the frame's time.
        canvas->repaint();
        frames.push_back(Ms(Clock::now() - t0));
    }
    const auto dropStart = Clock::now();
    Mouse(canvas, QEvent::MouseButtonRelease, start + QPointF(180.0, 60.0));
    canvas->repaint();
    const double drop = Ms(Clock::now() - dropStart);
    // The drag must have been one of a camera, not a pan of the map.
    const rq::MapCamera& moved = window.Cameras().Cameras()[0];
    const double movedBy = canvas->Viewport().PixelX(moved.WorldX()) - start.x();
    if (edit->Selection().size() != 1 || std::abs(movedBy - 180.0) > 1.0) {
        std::fprintf(stderr, "map edit benchmark: the camera was not dragged\n");
        return 1;
    }
    // A pan of the same map in edit mode, for comparison: the canvas's own drag.
    std::vector<double> pans;
    // The press must miss the markers to start a pan. The dragged camera now lies right of and
    // below its start, and this point is left of and above it.
    const QPointF empty = start + QPointF(-300, -200);
    Mouse(canvas, QEvent::MouseButtonPress, empty);
    // The same 60 steps as the drag, so that the two sets of figures can be compared.
    for (int i = 1; i <= 60; ++i) {
        const auto t0 = Clock::now();
        Mouse(canvas, QEvent::MouseMove, empty + QPointF(3.0 * i, 1.0 * i));
        canvas->repaint();
        pans.push_back(Ms(Clock::now() - t0));
    }
    Mouse(canvas, QEvent::MouseButtonRelease, empty + QPointF(180.0, 60.0));
    const Figures drag = Of(frames);
    const Figures pan = Of(pans);
    std::printf("map edit benchmark: %zu cameras in %zu files, window 1280x860, zoom 17\n",
                window.Cameras().Size(), files.size());
    std::printf("  drag of a camera, per frame: best %.1f ms, median %.1f ms, worst %.1f ms "
                "(goal: each within 16 ms)\n",
                drag.best, drag.median, drag.worst);
    std::printf("  pan in edit mode, per frame: best %.1f ms, median %.1f ms, worst %.1f ms\n",
                pan.best, pan.median, pan.worst);
    std::printf("  the drop (the step: the file read into lines, its line changed, the index "
                "of every camera built again, a frame): %.1f ms\n",
                drop);

    // Saving one change in a file of 100,000 lines, against cp of the same file.
    const std::string& path = files.front().path;
    // With seven runs the median is the fourth smallest time.
    std::vector<double> saves, reads, copies;
    for (int run = 0; run < 7; ++run) {
        const auto r0 = Clock::now();
        // A new document in each run makes Read load the whole file again, including the changes
        // saved by the runs before.
        rq::CameraFileDocument doc;
        if (!doc.Read(path))
            return 1;
        reads.push_back(Ms(Clock::now() - r0));
        // Each run edits another camera line: run 0 takes index 2, camera 0, and run 6 takes index
        // 8, camera 6.
        const rq::LineId line = doc.IdAt(2 + std::size_t(run));
        // The result of WithCoordinates is dereferenced unchecked, which relies on the line being
        // a camera line from WriteCollection.
        if (!doc.Apply(rq::LineEdit::Change(
                line, *rq::WithCoordinates(doc.TextAt(2 + std::size_t(run)), 4.9, 52.38 + run))))
            return 1;
        // The clock starts after the edit, so only the saving is measured.
        const auto s0 = Clock::now();
        if (doc.Save(path, nullptr).kind != rq::SaveOutcome::Kind::Saved)
            return 1;
        saves.push_back(Ms(Clock::now() - s0));
        const std::string copy = "cp '" + path + "' '" + work + "/copy.asc'";
        const auto c0 = Clock::now();
        // std::system runs the command through a shell, so the time of the copy includes starting
        // both the shell and cp.
        if (std::system(copy.c_str()) != 0)
            return 1;
        copies.push_back(Ms(Clock::now() - c0));
    }
    const Figures save = Of(saves);
    const Figures read = Of(reads);
    const Figures cp = Of(copies);
    // Opened at its end, the file gives its size in bytes as the read position.
    std::ifstream sized(path, std::ios::binary | std::ios::ate);
    std::printf("  save of one change in a file of 100,002 lines (%.1f MB): median %.1f ms "
                "(best %.1f); cp of it: median %.1f ms (best %.1f); save / cp = %.2f "
                "(goal: under 3)\n",
                static_cast<double>(sized.tellg()) / 1e6, save.median, save.best, cp.median,
                cp.best, save.median / cp.median);
    std::printf("  reading that file into lines, once when its first camera is edited: median "
                "%.1f ms\n",
                read.median);
    // A temporary folder would vanish by itself, but one named on the command line would keep the
    // collection and the copy.
    QDir(QString::fromStdString(work)).removeRecursively();
    return 0;
}
