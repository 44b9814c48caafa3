// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/HeldDuplicates.h"

#include "duplicates/DuplicatesJob.h"
#include "export/ExportPass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace rq {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cameras in pairs a few metres apart, with and without directions, and lines the export
// passes over: a comment, a latitude out of range, a camera at 0,0, a coordinate past what a
// number holds (written, but no place for the search).
std::string Cameras(int count, double lon, const char* end, int firstSkipped = 0)
{
    std::string bytes = "; cameras" + std::string(end);
    for (int i = 0; i < firstSkipped; ++i)
        bytes += "5.5,99.0,\"bad latitude " + std::to_string(i) + "\"" + end;
    for (int i = 0; i < count; ++i) {
        const std::string y = std::to_string(50.0 + 0.001 * i);
        bytes += std::to_string(lon) + "," + y + ",\"cam " + std::to_string(i) + "\"" +
                 (i % 3 == 0 ? ",1," + std::to_string(i % 360) : std::string()) + end;
        if (i % 7 == 0)
            bytes += "0,0,\"nowhere\"" + std::string(end);
        if (i % 11 == 0)
            bytes += "1e999," + y + ",\"too far\"" + end;
        if (i % 13 == 0)
            bytes += "5.5,-91,\"south of the pole\"" + std::string(end);
    }
    return bytes;
}

struct HeldCase
{
    const char* name;
    // Bad lines before the cameras, in the first file and in the second.
    int skippedFirst;
    int skippedSecond;
};

class HeldDuplicatesTest : public testing::TestWithParam<HeldCase>
{
protected:
    ExportPassResult Export(const std::string& target, int workers, bool held,
                            ExportLayout layout = ExportLayout::Plain)
    {
        ExportRequest request;
        request.settings = m_settings;
        request.workList = m_workList;
        request.target = target;
        request.options.workers = workers;
        request.options.layout = layout;
        if (held) {
            request.options.heldLeaveOut = std::make_shared<HeldDuplicates>(m_workList, m_options);
        } else {
            const DuplicatesResult found = RunDuplicatesJob({m_workList, m_settings, m_options});
            EXPECT_TRUE(found.Succeeded());
            request.options.leaveOut =
                std::make_shared<const std::vector<ExportLeftOutLine>>(LeftOutLines(found));
        }
        return RunExportPass(request);
    }

    test::TempFolder m_folder;
    std::shared_ptr<const cSettingsClass> m_settings = std::make_shared<const cSettingsClass>(
        cSettingsClass::FromText("[Settings]\r\nSourceStructure=2\r\n"));
    std::vector<ExportWorkItem> m_workList;
    DuplicateOptions m_options;
};

// The held pass reads every file once and gives what the pass given the duplicates job's lines
// gives: the same bytes (in either layout), counters and report, entry by entry and total by
// total, on no worker, one or three. With more bad lines than a report keeps, before the
// duplicates or among them, the report still comes out in line order.
TEST_P(HeldDuplicatesTest, GivesWhatThePassGivenTheLinesGives)
{
    const HeldCase& row = GetParam();
    m_workList = {
        {m_folder.Write("asc/a.asc", Cameras(300, 4.5, "\r\n", row.skippedFirst)), 1, "50"},
        {m_folder.Write("asc/b.asc", Cameras(300, 4.50002, "\n", row.skippedSecond)), 1, "0"},
        {m_folder.Write("asc/empty.asc", ""), 1, "0"},
        // Of the same places, but another type: no duplicates of the others.
        {m_folder.Write("asc/c.asc", Cameras(40, 4.5, "\r\n")), 2, "0"},
        {m_folder.Write("asc/d.asc", Cameras(200, 4.50001, "\r\n") + "4.5,50.0,\"last\""), 1, "30"},
    };
    for (const ExportLayout layout : {ExportLayout::Plain, ExportLayout::Idx}) {
        const ExportPassResult expected = Export(m_folder / "expected.txt", 0, false, layout);
        ASSERT_TRUE(expected.Succeeded());
        ASSERT_GT(expected.counters.camerasLeftOut[1], 300);
        for (const int workers : {0, 1, 3}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, layout " +
                         std::to_string(static_cast<int>(layout)));
            const ExportPassResult held = Export(m_folder / "held.txt", workers, true, layout);
            ASSERT_TRUE(held.Succeeded());
            EXPECT_TRUE(ReadAll(m_folder / "held.txt") == ReadAll(m_folder / "expected.txt"));
            EXPECT_EQ(held.counters.filesProcessed, expected.counters.filesProcessed);
            EXPECT_EQ(held.counters.camerasExported, expected.counters.camerasExported);
            EXPECT_EQ(held.counters.camerasSkipped, expected.counters.camerasSkipped);
            EXPECT_EQ(held.counters.camerasLeftOut, expected.counters.camerasLeftOut);
            EXPECT_EQ(held.report.Count(), expected.report.Count());
            EXPECT_EQ(held.report.Totals(), expected.report.Totals());
            EXPECT_TRUE(held.report.ToTsv() == expected.report.ToTsv());
        }
    }
}

// clang-format off
const HeldCase kHeldCases[] = {
    {"FewBadLines",                  0,     0},
    {"ReportFullBeforeTheDuplicates", 10005, 0},
    {"ReportFillsAmongTheDuplicates", 9900,  0},
    {"MoreBadLinesThanAReportKeeps",  0,     10005},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reports, HeldDuplicatesTest, testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file gone by the time the pass reads it fails the pass at that file, the target as it was;
// a stop asked ends it interrupted.
TEST(HeldDuplicatesFailures, AFileNotReadOrAStopEndsThePass)
{
    test::TempFolder folder;
    const std::string target = folder.Write("txt/out.txt", "as it was\r\n");
    const std::vector<ExportWorkItem> workList{
        {folder.Write("a.asc", Cameras(20, 4.5, "\r\n")), 1, "50"},
        {folder / "missing.asc", 1, "0"},
    };
    for (const int workers : {0, 3}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        ExportRequest request;
        request.workList = workList;
        request.target = target;
        request.options.workers = workers;
        request.options.heldLeaveOut =
            std::make_shared<HeldDuplicates>(workList, DuplicateOptions{});
        const ExportPassResult failed = RunExportPass(request);
        EXPECT_EQ(failed.failure, (Failure{FailureKind::NotRead, folder / "missing.asc"}));
        EXPECT_EQ(ReadAll(target), "as it was\r\n");

        request.workList.pop_back();
        request.options.heldLeaveOut =
            std::make_shared<HeldDuplicates>(request.workList, DuplicateOptions{});
        std::stop_source stop;
        stop.request_stop();
        EXPECT_TRUE(RunExportPass(request, stop.get_token()).Failed(FailureKind::Stopped));
        EXPECT_EQ(ReadAll(target), "as it was\r\n");
    }
}

} // namespace
} // namespace rq
