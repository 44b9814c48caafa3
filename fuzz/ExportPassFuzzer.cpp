// SPDX-License-Identifier: GPL-3.0-or-later
// A whole export pass over arbitrary camera files. The first input byte picks the layout
// (SourceStructure 0 to 3, 0 being an unreadable settings file), the export mode, the line
// scan and how many camera files (1 to 9) the rest is cut into; the rest is the camera file
// bytes. The pass runs on the caller's thread alone, without helper threads; one input in eight
// (by a hash of its bytes, so that a finding comes back with its input) also runs it with
// worker threads, whose start and wakes cost more than all the rest of an input.
#include "FuzzSupport.h"

#include "core/AppState.h"
#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "export/ExportPass.h"
#include "export/ExportSkipReport.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "settings/cSettingsClass.h"
#include "support/ReferenceExport.h"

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

// Whether this input also runs the pass on worker threads: one in eight, by its bytes.
bool WithWorkers(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash % 8 == 0;
}

std::vector<std::string_view> SplitAtCommas(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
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
        const auto fields = SplitAtCommas(line);
        Require(fields.size() == 6, "every record has six fields", line);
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

    static const std::string folder = rq::fuzz::FreshSubfolder("export");
    AppState state;
    state.programFolder = folder;
    state.dataFolder = folder;
    state.exportMode = append ? kAppendToFile : kReplaceFile;
    state.settings = SettingsFor(sourceStructure);

    std::vector<std::string_view> files;
    for (std::size_t i = 0; i < fileCount; ++i)
        files.push_back(body.substr(body.size() * i / fileCount, body.size() * (i + 1) / fileCount -
                                                                     body.size() * i / fileCount));
    const char* const speeds[] = {"50", "30", "120", "0", "80"};
    ExportCounters listed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = JoinPath(folder, "Cameras_" + std::to_string(i) + ".asc");
        rq::fuzz::WriteFileOrDie(path, files[i]);
        const int type = static_cast<int>(i % 5) + 1;
        state.exportWorkList.push_back({path, type, speeds[i % 5]});
        ++listed.filesProcessed[static_cast<std::size_t>(type)];
    }

    std::string expectedRecords;
    ExportCounters reference;
    std::uint64_t zeroLines = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        test::ReferenceExport(files[i], state.exportWorkList[i].fileType,
                              state.exportWorkList[i].speedText, *state.settings, expectedRecords,
                              reference, &zeroLines);

    // The report of skipped lines: one entry per skipped camera and per camera at 0,0 (named,
    // not counted), from every path alike.
    PassReport expectedReport;
    std::uint64_t skipped = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        ReportSkippedExportLines(state.exportWorkList[i].path, files[i], *state.settings,
                                 expectedReport);
    for (std::size_t t = 1; t <= 5; ++t)
        skipped += static_cast<std::uint64_t>(reference.camerasSkipped[t]);
    Require(expectedReport.Count() == skipped + zeroLines,
            "the report names every skipped camera and every one at 0,0");

    const std::string expectedTsv = expectedReport.ToTsv();

    const std::string target = JoinPath(folder, "SpeedCamText.txt");
    std::vector<int> passes = {0};
    if (WithWorkers(data, size))
        passes.push_back(1 + static_cast<int>(fileCount % 3));
    for (const int workers : passes) {
        if (append)
            rq::fuzz::WriteFileOrDie(target, kExisting);
        else
            DeleteFile(target);

        int calls = 0;
        ExportPassOptions options;
        options.workers = workers;
        const ExportPassResult result =
            RunExportPass(MakeExportRequest(state, target, options), {}, [&](const JobProgress& p) {
                ++calls;
                Require(p.done == calls && p.total == static_cast<std::int64_t>(files.size()),
                        "progress counts the files");
            });
        state.exportCounters = result.counters;
        state.exportReport = result.report;
        Require(result.Succeeded(), "a pass over readable camera files succeeds");
        Require(calls == static_cast<int>(files.size()), "progress is reported for every file");

        const std::string output = rq::fuzz::ReadFileOrDie(target);
        const std::string_view start = append ? kExisting : kHeader;
        Require(output.compare(0, start.size(), start) == 0,
                append ? "appending keeps the existing file" : "the output starts with the header",
                output);
        const std::int64_t records = CheckRecords(std::string_view(output).substr(start.size()),
                                                  sourceStructure, state.exportWorkList);
        Require(output.substr(start.size()) == expectedRecords,
                "the records are the plain rules' records", output);
        Require(state.exportCounters.camerasExported == reference.camerasExported &&
                    state.exportCounters.camerasSkipped == reference.camerasSkipped,
                "the counts are the plain rules' counts");
        Require(state.exportReport.ToTsv() == expectedTsv &&
                    state.exportReport.Count() == skipped + zeroLines,
                "the report is the plain rules' report");

        const ExportCounters& counters = state.exportCounters;
        std::int64_t exported = 0;
        for (int t = 1; t <= 5; ++t)
            exported += counters.camerasExported[static_cast<std::size_t>(t)];
        Require(exported == records, "one record per exported camera");
        Require(counters.filesProcessed == listed.filesProcessed,
                "every file is counted once under its type");
    }
    return 0;
}
