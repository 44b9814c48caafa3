// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/DuplicatesJob.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rq {
namespace {

class DuplicatesJobTest : public testing::Test
{
protected:
    DuplicatesJobTest()
    {
        m_folder.Write("a.asc", "; header\r\n4.5, 52.0, \"A\"\r\n4.6, 52.1, \"B\", 1, 90\r\n");
        m_folder.Write("b.asc", "4.60002, 52.10001, \"B again\", 1, 95\n9.0, 48.0, \"C\"\n"
                                "4.50001, 52.0, \"A again\"\n");
        m_request.workList = {{m_folder / "a.asc", 1, "50"}, {m_folder / "b.asc", 1, "0"}};
        m_request.settings = std::make_shared<const cSettingsClass>(
            cSettingsClass::FromText("[Settings]\r\nSourceStructure=2\r\n"));
    }

    test::TempFolder m_folder;
    DuplicatesRequest m_request;
};

TEST_F(DuplicatesJobTest, FindsTheDuplicatesByFileAndLine)
{
    std::vector<JobProgress> progress;
    const DuplicatesResult result =
        RunDuplicatesJob(m_request, {}, [&](const JobProgress& p) { progress.push_back(p); });
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.cameras.size(), 5u);
    ASSERT_EQ(result.groups.size(), 2u);
    const std::vector<ExportLeftOutLine> lines = LeftOutLines(result);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].file, 1u);
    EXPECT_EQ(lines[0].line, 1u);
    EXPECT_EQ(lines[0].reason, "duplicate of a.asc:3 (2 m)");
    EXPECT_EQ(lines[1].line, 3u);
    EXPECT_EQ(lines[1].reason, "duplicate of a.asc:2 (1 m)");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().done, 0);
    EXPECT_EQ(progress.back().done, 100);
    EXPECT_EQ(progress.back().found, 5);
}

// The walk the device export takes its cameras from hands on all but the cameras the text
// export leaves out, and counts and notes those as it does.
TEST_F(DuplicatesJobTest, TheDecidedCamerasWalkLeavesOutTheDuplicates)
{
    const DuplicatesResult result = RunDuplicatesJob(m_request);
    ASSERT_TRUE(result.Succeeded());
    const std::vector<ExportLeftOutLine> leaveOut = LeftOutLines(result);
    std::vector<std::pair<std::size_t, std::uint64_t>> kept;
    PassReport report;
    const DecidedCamerasResult walked = WalkDecidedCameras(
        m_request.workList, *m_request.settings,
        [&](std::span<const DecidedCamera> cameras) {
            for (const DecidedCamera& c : cameras)
                kept.emplace_back(c.file, c.line);
            return true;
        },
        &report, {}, {}, leaveOut);
    ASSERT_TRUE(walked.Succeeded());
    const std::vector<std::pair<std::size_t, std::uint64_t>> expected{{0, 2}, {0, 3}, {1, 2}};
    EXPECT_EQ(kept, expected);
    const int leftOut = std::accumulate(walked.counters.camerasLeftOut.begin(),
                                        walked.counters.camerasLeftOut.end(), 0);
    EXPECT_EQ(leftOut, 2);
    const std::vector<PassReportEntry> entries = report.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].line, 1u);
    EXPECT_EQ(entries[0].reason, "duplicate of a.asc:3 (2 m)");
    EXPECT_EQ(report.Totals().front().first, kLeftOutReasonKind);
}

TEST_F(DuplicatesJobTest, StopsWhenAskedAndNamesAFileItCannotRead)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(RunDuplicatesJob(m_request, stop.get_token()).Failed(FailureKind::Stopped));
    m_request.workList.push_back({m_folder / "missing.asc", 2, "0"});
    const DuplicatesResult result = RunDuplicatesJob(m_request);
    ASSERT_TRUE(result.Failed(FailureKind::NotRead));
    EXPECT_EQ(result.failure->subject, m_folder / "missing.asc");
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// Forty files read on threads a file at a time give the cameras in the export's order (file,
// then line), every file's own; a file that cannot be read is named, the first in the list's
// order of those that cannot.
TEST(DuplicatesJobFiles, ManyFilesComeInTheExportsOrderAndTheFirstUnreadableIsNamed)
{
    test::TempFolder folder;
    DuplicatesRequest request;
    request.settings = std::make_shared<const cSettingsClass>(
        cSettingsClass::FromText("[Settings]\r\nSourceStructure=2\r\n"));
    for (int f = 0; f < 40; ++f) {
        std::string bytes = "; file " + std::to_string(f) + "\r\n";
        // Files in pairs: the second's cameras 7 m east of the first's, the pairs 140 m apart.
        const int pair = f / 2;
        const int second = f % 2;
        const double lon = 5.0 + 0.002 * pair + 0.0001 * second;
        for (int line = 0; line < 50; ++line)
            bytes +=
                std::to_string(lon) + ", " + std::to_string(50.0 + 0.01 * line) + ", \"x\"\r\n";
        const std::string name = "f" + std::to_string(f) + ".asc";
        folder.Write(name, bytes);
        request.workList.push_back({folder / name, 1, f % 2 == 0 ? "50" : "0"});
    }
    const DuplicatesResult result = RunDuplicatesJob(request);
    ASSERT_TRUE(result.Succeeded());
    ASSERT_EQ(result.cameras.size(), 40u * 50u);
    for (std::uint32_t i = 0; i < result.cameras.size(); ++i) {
        ASSERT_EQ(result.lines[i].file, i / 50);
        ASSERT_EQ(result.lines[i].line, i % 50 + 2);
        ASSERT_EQ(result.cameras[i].hasSpeed, i / 50 % 2 == 0 ? 1 : 0);
    }
    // Every second file's cameras (with a speed) stay; the others are their duplicates.
    ASSERT_EQ(result.findings.duplicates.size(), 20u * 50u);
    for (const DuplicateOf& d : result.findings.duplicates)
        ASSERT_EQ(result.lines[d.camera].file % 2, 1u);

    request.workList[23].path = folder / "missing.asc";
    request.workList[31].path = folder / "gone.asc";
    const DuplicatesResult failed = RunDuplicatesJob(request);
    ASSERT_TRUE(failed.Failed(FailureKind::NotRead));
    EXPECT_EQ(failed.failure->subject, folder / "missing.asc");
}

} // namespace
} // namespace rq
