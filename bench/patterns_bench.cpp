// SPDX-License-Identifier: GPL-3.0-or-later
// Times the two pattern searches a long settings line reaches, on 50,000 names: the
// classification of camera files by their file-name patterns ([Type1]) and the export's
// search of camera names for the type search patterns ([Fixed]). Each line shape is tried at
// each length: one pattern as long as the line, and a line of many short patterns. Prints one
// row per case; the figures are wall-clock seconds of one run.
//
//   patterns_bench [--files N] [--megabytes M[,M...]]

#include "core/Catalogue.h"
#include "core/Classification.h"
#include "export/CameraLineRules.h"
#include "settings/cSettingsClass.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names as a large collection has them: a few shared stems, a running number, a speed.
std::vector<std::string> MakeNames(std::size_t count)
{
    static constexpr std::array<const char*, 4> kStems = {"Fixed_Camera_", "RedLight_",
                                                          "Section_Control_", "Mobile_"};
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back(std::string(kStems[i % kStems.size()]) + std::to_string(i) + "_" +
                        std::to_string(30 + 10 * (i % 10)));
    }
    return names;
}

// One line of about the given size: a single pattern (a run of letters that no name holds,
// with a wildcard in front so that it is not a plain text), or many short patterns.
std::string MakeLine(std::size_t bytes, bool single, bool forClassification)
{
    std::string line;
    line.reserve(bytes + 32);
    if (single) {
        line = forClassification ? "*" : "";
        while (line.size() < bytes)
            line += "qzxvk";
        return line;
    }
    for (std::size_t i = 0; line.size() < bytes; ++i) {
        if (!line.empty())
            line += ',';
        line += forClassification ? "Unknown_" + std::to_string(i) + "*.asc"
                                  : "Unknown" + std::to_string(i) + "x";
    }
    return line;
}

void Classify(const std::vector<std::string>& names, const std::string& line, const char* shape,
              std::size_t megabytes)
{
    const auto started = Clock::now();
    const rq::cSettingsClass settings =
        rq::cSettingsClass::FromText("[Type1]\r\n" + line + "\r\n[Type2]\r\n*_30*\r\n");
    const double read = SecondsSince(started);
    rq::Catalogue catalogue;
    std::vector<rq::CatalogueEntry> entries;
    for (const auto& name : names)
        entries.push_back({name, name + ".asc"});
    catalogue.FillMainList(std::move(entries));
    rq::PerType<bool> autoFlags{};
    autoFlags.fill(true);
    const auto classifying = Clock::now();
    rq::ClassifyFiles(catalogue, settings, autoFlags);
    std::printf("classify  %-6s %3zu MB  %zu names  read %.3f s  classify %.3f s  (type 2: %zu)\n",
                shape, megabytes, names.size(), read, SecondsSince(classifying),
                catalogue.List(2).Size());
}

void Search(const std::vector<std::string>& names, const std::string& line, const char* shape,
            std::size_t megabytes)
{
    const auto started = Clock::now();
    const rq::cSettingsClass settings =
        rq::cSettingsClass::FromText("[Fixed]\r\n" + line + "\r\n[RedLight]\r\n_30\r\n");
    const rq::TypeNameMatcher matcher(settings.TypeSearchPatterns());
    const double prepare = SecondsSince(started);
    // Each name followed by the padding the padded search may read.
    std::vector<std::string> padded;
    padded.reserve(names.size());
    for (const auto& name : names)
        padded.push_back(name + std::string(rq::TypeNameMatcher::kMatchPadding, ' '));
    const auto searching = Clock::now();
    std::size_t found = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        found += matcher.MatchPadded(std::string_view(padded[i]).substr(0, names[i].size())) != 0;
    const double fast = SecondsSince(searching);
    const auto plain = Clock::now();
    for (const auto& name : names)
        found += matcher.Match(name) != 0;
    std::printf("search    %-6s %3zu MB  %zu names  prepare %.3f s  padded %.3f s  plain %.3f s  "
                "(found %zu)\n",
                shape, megabytes, names.size(), prepare, fast, SecondsSince(plain), found / 2);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::size_t files = 50000;
    std::vector<std::size_t> sizes = {1, 10};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0) {
            files = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--megabytes") == 0) {
            sizes.clear();
            for (char* p = argv[i + 1]; *p != '\0';) {
                sizes.push_back(std::strtoul(p, &p, 10));
                if (*p == ',')
                    ++p;
            }
        }
    }
    const std::vector<std::string> names = MakeNames(files);
    for (const std::size_t megabytes : sizes) {
        for (const bool single : {true, false}) {
            const char* shape = single ? "single" : "many";
            const std::size_t bytes = megabytes * 1024 * 1024;
            Classify(names, MakeLine(bytes, single, true), shape, megabytes);
            Search(names, MakeLine(bytes, single, false), shape, megabytes);
        }
    }
    return 0;
}
