// SPDX-License-Identifier: GPL-3.0-or-later
// A whole export pass over arbitrary camera files. The first input byte picks the layout
// (SourceStructure 0 to 3, 0 being an unreadable settings file), the export mode, the line
// scan and how many camera files (1 to 9) the rest is cut into; the rest is the camera file
// bytes. The files and the target are held in memory (ExportFilesInMemory: the same blocks and
// bytes as the files, without a file system), so that an input costs what its lines cost.
// The pass runs on the caller's thread alone; one input in sixteen (by a hash of its bytes, so
// that a finding comes back with its input) also runs it on worker threads, borrowed from
// threads kept for the whole run, and writes its report as a table: even without starting
// threads, the wakes of a pass on workers cost several inputs' worth.
#include "FuzzSupport.h"

#include "core/AppState.h"
#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "export/ExportPass.h"
#include "export/ExportSkipReport.h"
#include "export/WorkerThreads.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "settings/cSettingsClass.h"
#include "support/ReferenceExport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using namespace rq;
using rq::fuzz::Require;

namespace {

constexpr std::string_view kHeader = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
// An existing target for Append To File; it ends in a line end, as the export leaves it.
constexpr std::string_view kExisting = "X,Y,TYPE,SPEED,DirType,Direction\r\n"
                                       "4.89012,52.37310,1,50,0,0\r\n";

std::shared_ptr<const cSettingsClass> MakeSettings(int sourceStructure)
{
    if (sourceStructure == 0)
        return std::make_shared<const cSettingsClass>();
    const std::string text = "[Fixed]\nfixed\n[RedSpeed]\nred speed\n[RedLight]\nred light\n"
                             "[Section]\naverage\n[Mobile]\nmobile,,\n[Units]\nmph,kmh\n"
                             "[Settings]\nSourceStructure=" +
                             std::to_string(sourceStructure) + "\n";
    return std::make_shared<const cSettingsClass>(cSettingsClass::FromText(text));
}

// Made once: the settings reader is fuzzed on its own.
std::shared_ptr<const cSettingsClass> SettingsFor(int sourceStructure)
{
    static const std::shared_ptr<const cSettingsClass> made[] = {MakeSettings(0), MakeSettings(1),
                                                                 MakeSettings(2), MakeSettings(3)};
    return made[sourceStructure];
}

// The settings' type search patterns, prepared once as the pass would prepare them per pass.
std::shared_ptr<const TypeNameMatcher> MatcherFor(int sourceStructure)
{
    static const std::shared_ptr<const TypeNameMatcher> made[] = {
        std::make_shared<const TypeNameMatcher>(SettingsFor(0)->TypeSearchPatterns()),
        std::make_shared<const TypeNameMatcher>(SettingsFor(1)->TypeSearchPatterns()),
        std::make_shared<const TypeNameMatcher>(SettingsFor(2)->TypeSearchPatterns()),
        std::make_shared<const TypeNameMatcher>(SettingsFor(3)->TypeSearchPatterns())};
    return made[sourceStructure];
}

// Whether this input is one of every `in` (one in sixteen runs the pass on worker threads), by
// its bytes.
bool WithWorkers(const std::uint8_t* data, std::size_t size, std::uint32_t in)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash % in == 0;
}

// The most worker threads a pass of this target takes.
constexpr std::size_t kMostWorkers = 3;

// The fields of a record line, at most kMostFields (a line with more gives kMostFields + 1).
constexpr std::size_t kMostFields = 6;
std::size_t SplitAtCommas(std::string_view line, std::array<std::string_view, kMostFields>& fields)
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        if (count == kMostFields)
            return kMostFields + 1;
        fields[count++] = line.substr(start, comma - start);
        if (comma == std::string_view::npos)
            return count;
        start = comma + 1;
    }
}

// The reports are the same entry for entry, and in their totals.
bool SameReports(const PassReport& a, const PassReport& b)
{
    if (a.Count() != b.Count() || a.Totals() != b.Totals() || a.KeptCount() != b.KeptCount())
        return false;
    for (std::size_t i = 0; i < a.KeptCount(); ++i) {
        const PassReportEntryView e = a.EntryAt(i);
        const PassReportEntryView f = b.EntryAt(i);
        if (e.file != f.file || e.line != f.line || e.reason != f.reason || e.text != f.text)
            return false;
    }
    return true;
}

// Checks every record line of the output (header already removed); returns their number.
std::int64_t CheckRecords(std::string_view output, int sourceStructure,
                          const std::vector<ExportWorkItem>& items)
{
    std::int64_t records = 0;
    while (!output.empty()) {
        const auto end = output.find("\r\n");
        Require(end != std::string_view::npos, "every line ends in CR LF", output);
        const std::string_view line = output.substr(0, end);
        output.remove_prefix(end + 2);
        Require(line.find_first_of("\r\n") == std::string_view::npos, "no CR or LF inside a record",
                line);
        std::array<std::string_view, kMostFields> fields;
        Require(SplitAtCommas(line, fields) == 6, "every record has six fields", line);
        Require(AreCoordinatesValid(fields[0], fields[1]), "every record's coordinates are valid",
                line);
        Require(fields[2].size() == 1 && fields[2][0] >= '1' && fields[2][0] <= '5',
                "TYPE is 1 to 5", line);
        bool knownSpeed = false;
        for (const auto& item : items)
            knownSpeed = knownSpeed || fields[3] == item.speedText;
        Require(knownSpeed, "SPEED is the speed of a camera file", line);
        if (sourceStructure != 2 && sourceStructure != 3)
            Require(fields[4] == "0" && fields[5] == "0",
                    "without a direction layout DirType and Direction are 0", line);
        for (const auto& field : fields)
            Require(field.find(' ') != 0 && (field.empty() || field.back() != ' '),
                    "no field has blanks at its ends", line);
        ++records;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    rq::fuzz::UseNoHelperThreads();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int sourceStructure = data[0] & 3;
    const bool append = (data[0] & 4) != 0;
    const std::size_t fileCount = (data[0] & 8) != 0 ? 2 + (data[0] >> 5) : 1;
    // The pass with the widest line scan the processor has, or with the SSE2 one.
    AllowWideLineScan((data[0] & 16) == 0);
    const std::string_view body = rq::fuzz::AsBytes(data + 1, size - 1);

    // The files in memory and the worker threads, kept for the whole run.
    static const std::shared_ptr<ExportFilesInMemory> files =
        std::make_shared<ExportFilesInMemory>();
    static const std::shared_ptr<WorkerThreads> threads =
        std::make_shared<WorkerThreads>(kMostWorkers);
    // Names only: nothing is looked up on disk.
    static const std::string folder = "/fuzz-export";
    static const std::string target = folder + "/txt/SpeedCamText.txt";
    static const std::vector<std::string> cameraPaths = [] {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < 9; ++i)
            paths.push_back(folder + "/asc/Cameras_" + std::to_string(i) + ".asc");
        return paths;
    }();
    AppState state;
    state.programFolder = folder;
    state.dataFolder = folder;
    state.exportMode = append ? ExportMode::AppendToFile : ExportMode::ReplaceFile;
    state.settings = SettingsFor(sourceStructure);

    std::vector<std::string_view>& cameraFiles = files->cameraFiles;
    cameraFiles.clear();
    for (std::size_t i = 0; i < fileCount; ++i)
        cameraFiles.push_back(
            body.substr(body.size() * i / fileCount,
                        body.size() * (i + 1) / fileCount - body.size() * i / fileCount));
    const std::vector<std::string_view>& parts = cameraFiles;
    const char* const speeds[] = {"50", "30", "120", "0", "80"};
    ExportCounters listed;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int type = static_cast<int>(i % 5) + 1;
        state.exportWorkList.push_back({cameraPaths[i], type, speeds[i % 5]});
        ++listed.filesProcessed[static_cast<std::size_t>(type)];
    }

    std::string expectedRecords;
    ExportCounters reference;
    std::uint64_t zeroLines = 0;
    // The report of skipped lines: one entry per skipped camera and per camera at 0,0 (named,
    // not counted), from every path alike, with the reason the report gives the line.
    PassReport expectedReport;
    std::vector<std::pair<std::uint64_t, std::string_view>> passedOver;
    std::string scratch;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        passedOver.clear();
        test::ReferenceExport(parts[i], state.exportWorkList[i].fileType,
                              state.exportWorkList[i].speedText, *state.settings, expectedRecords,
                              reference, &zeroLines, &passedOver);
        for (const auto& [line, text] : passedOver) {
            const std::string_view reason = ExportSkipReason(text, *state.settings, scratch);
            Require(!reason.empty(), "every line passed over has its reason", text);
            expectedReport.Add(state.exportWorkList[i].path, line, reason, text);
        }
    }
    std::uint64_t skipped = 0;
    for (std::size_t t = 1; t <= 5; ++t)
        skipped += static_cast<std::uint64_t>(reference.camerasSkipped[t]);
    Require(expectedReport.Count() == skipped + zeroLines,
            "the report names every skipped camera and every one at 0,0");

    // One input in four also asks every line for its reason: none but those passed over has
    // one. (The others need ask only the lines passed over, which cost far less.)
    if (WithWorkers(data, size, 4)) {
        PassReport everyLine;
        for (std::size_t i = 0; i < parts.size(); ++i)
            ReportSkippedExportLines(state.exportWorkList[i].path, parts[i], *state.settings,
                                     everyLine);
        Require(SameReports(everyLine, expectedReport),
                "no line but those passed over has a reason");
    }

    // One input in sixteen also writes the report as the results file's table: every entry on
    // a line of its own whatever its bytes.
    const bool sampled = WithWorkers(data, size, 16);
    if (sampled) {
        const std::string tsv = expectedReport.ToTsv();
        const std::size_t lines = expectedReport.KeptCount() + 1;
        Require(static_cast<std::size_t>(std::count(tsv.begin(), tsv.end(), '\n')) == lines &&
                    static_cast<std::size_t>(std::count(tsv.begin(), tsv.end(), '\t')) == 3 * lines,
                "the report's table has a line of four fields per entry", tsv);
    }

    std::vector<int> passes = {0};
    if (sampled)
        passes.push_back(1 + static_cast<int>(fileCount % 3));
    for (const int workers : passes) {
        // A replaced target keeps nothing of what was there (the last input's output).
        if (append)
            files->target.assign(kExisting);

        int calls = 0;
        ExportPassOptions options;
        options.workers = workers;
        options.matcher = MatcherFor(sourceStructure);
        options.inMemory = files;
        options.threads = threads;
        const ExportPassResult result =
            RunExportPass(MakeExportRequest(state, target, options), {}, [&](const JobProgress& p) {
                ++calls;
                Require(p.done == calls && p.total == static_cast<std::int64_t>(parts.size()),
                        "progress counts the files");
            });
        Require(result.Succeeded(), "a pass over readable camera files succeeds");
        Require(calls == static_cast<int>(parts.size()), "progress is reported for every file");

        const std::string& output = files->target;
        const std::string_view start = append ? kExisting : kHeader;
        Require(output.compare(0, start.size(), start) == 0,
                append ? "appending keeps the existing file" : "the output starts with the header",
                output);
        const std::int64_t records = CheckRecords(std::string_view(output).substr(start.size()),
                                                  sourceStructure, state.exportWorkList);
        Require(std::string_view(output).substr(start.size()) == expectedRecords,
                "the records are the plain rules' records", output);
        Require(result.counters.camerasExported == reference.camerasExported &&
                    result.counters.camerasSkipped == reference.camerasSkipped,
                "the counts are the plain rules' counts");
        Require(SameReports(result.report, expectedReport),
                "the report is the plain rules' report");

        const ExportCounters& counters = result.counters;
        std::int64_t exported = 0;
        for (int t = 1; t <= 5; ++t)
            exported += counters.camerasExported[static_cast<std::size_t>(t)];
        Require(exported == records, "one record per exported camera");
        Require(counters.filesProcessed == listed.filesProcessed,
                "every file is counted once under its type");
    }
    return 0;
}
