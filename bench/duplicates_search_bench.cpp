// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicates search on its own, next to its yardsticks (bench/duplicates_bench.sh):
//   radarquill-duplicates-bench [PROGRAM_FOLDER]
// With a program folder (bench/make_duplicates_corpus.py), the job over its asc/ files: the
// walk of the decided cameras next to the search. Then the worst cases, each next to the same
// number of cameras spread over Europe: 100,000 cameras at one spot (one camera a hundred
// thousand times), and at one spot with an angle of 0, half of them each with a direction of
// its own and half with none, and 100,000 in a disc of 20 m with random directions, angle 0,
// also with every second camera without a direction.
#include "core/AppState.h"
#include "duplicates/DuplicateSearch.h"
#include "duplicates/DuplicatesJob.h"
#include "settings/cSettingsClass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The best of three runs, in milliseconds.
double BestOfThree(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start) * 1000.0);
    }
    return best;
}

void Corpus(const std::string& folder)
{
    rq::DuplicatesRequest request;
    request.settings = std::make_shared<const rq::cSettingsClass>(folder);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/asc"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const int type = name.rfind("Mobile_", 0) == 0 ? 5 : 1;
        const std::string speed = name.substr(name.size() - 7, 3);
        request.workList.push_back({folder + "/asc/" + name, type, speed == "000" ? "0" : speed});
    }
    double walk = 1e300, search = 1e300, job = 1e300;
    std::size_t cameras = 0, duplicates = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        double walked = 0.0;
        const rq::DuplicatesResult result =
            rq::RunDuplicatesJob(request, {}, [&](const rq::JobProgress& p) {
                if (walked == 0.0 && p.done >= 80)
                    walked = Seconds(start);
            });
        const double total = Seconds(start);
        walk = std::min(walk, walked * 1000.0);
        job = std::min(job, total * 1000.0);
        cameras = result.cameras.size();
        duplicates = result.findings.duplicates.size();
        search = std::min(
            search, BestOfThree([&] { (void)rq::FindDuplicates(result.cameras, result.options); }));
    }
    std::printf("  corpus: %zu cameras, %zu duplicates\n", cameras, duplicates);
    std::printf("  %-44s %9.1f ms\n", "duplicates job (walk and search)", job);
    std::printf("  %-44s %9.1f ms\n", "  of which the walk of the decided cameras", walk);
    std::printf("  %-44s %9.1f ms\n", "the search alone (FindDuplicates)", search);
}

std::vector<rq::DuplicateCamera> Spread(std::size_t count)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> lon(-9.0, 30.0), lat(36.0, 60.0), unit(0.0, 1.0);
    std::vector<rq::DuplicateCamera> cameras;
    for (std::size_t i = 0; i < count; ++i)
        cameras.push_back(
            rq::DuplicateCamera::At(lon(random), lat(random), 1, true,
                                    {1, static_cast<float>(std::floor(360.0 * unit(random)))}));
    return cameras;
}

void WorstCase(const char* what, const std::vector<rq::DuplicateCamera>& cameras,
               const rq::DuplicateOptions& options)
{
    std::size_t found = 0;
    const double ms =
        BestOfThree([&] { found = rq::FindDuplicates(cameras, options).duplicates.size(); });
    const std::vector<rq::DuplicateCamera> spread = Spread(cameras.size());
    const double yardstick = BestOfThree([&] { (void)rq::FindDuplicates(spread, options); });
    std::printf("  %-44s %9.1f ms (%zu duplicates)   spread over Europe %7.1f ms   %.1fx\n", what,
                ms, found, yardstick, ms / yardstick);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2)
        Corpus(argv[1]);
    // "corpus" after the folder: the corpus alone (for a profiler).
    if (argc == 3 && std::string(argv[2]) == "corpus")
        return 0;
    constexpr std::size_t kCount = 100000;
    const double lon = 11.58, lat = 48.14;
    WorstCase("100,000 times one camera at one spot",
              std::vector<rq::DuplicateCamera>(kCount, rq::DuplicateCamera::At(lon, lat, 1, true)),
              rq::DuplicateOptions{});
    std::vector<rq::DuplicateCamera> told;
    for (std::size_t i = 0; i < kCount; ++i)
        told.push_back(rq::DuplicateCamera::At(
            lon, lat, 1, true,
            i % 2 == 0 ? rq::CameraDirection{1, static_cast<float>(360.0 * static_cast<double>(i) /
                                                                   static_cast<double>(kCount))}
                       : rq::CameraDirection{}));
    WorstCase("100,000 at one spot, angle 0, directions", told, rq::DuplicateOptions{30.0, 0.0});
    std::mt19937 random(2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<rq::DuplicateCamera> disc;
    for (std::size_t i = 0; i < kCount; ++i) {
        const double r = 20.0 * std::sqrt(unit(random)) / 111320.0;
        const double a = 2.0 * 3.141592653589793 * unit(random);
        disc.push_back(rq::DuplicateCamera::At(
            lon + r * std::cos(a) / std::cos(lat * 3.141592653589793 / 180.0),
            lat + r * std::sin(a), 1, true, {1, static_cast<float>(360.0 * unit(random))}));
    }
    WorstCase("100,000 in 20 m, angle 0, random directions", disc, rq::DuplicateOptions{30.0, 0.0});
    // Half of them without a direction: each agrees with every kept camera of the pile.
    for (std::size_t i = 1; i < kCount; i += 2)
        disc[i] = rq::DuplicateCamera::At(disc[i].Lon(), disc[i].Lat(), 1, true);
    WorstCase("the same, every second without a direction", disc, rq::DuplicateOptions{30.0, 0.0});
    return 0;
}
