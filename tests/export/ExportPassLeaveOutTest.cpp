// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportTestSupport.h"

#include "export/ExportWorkList.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace rq {
namespace {

// Lines of a camera file, some of which the export writes, others it skips or passes over.
std::string CameraLines(int count, const char* end)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i) {
        if (i % 97 == 0)
            bytes += "; a comment";
        else if (i % 89 == 0)
            bytes += "5.5,0.0,\"bad latitude\"";
        else if (i % 83 == 0)
            bytes += "1.25,50.5,\"mobile unit\",1,90";
        else
            bytes += std::to_string(i % 170) + ".12345," + std::to_string(i % 80) + ".5,\"camera " +
                     std::to_string(i) + "\",1," + std::to_string(i % 360);
        if (i < count)
            bytes += end;
    }
    return bytes;
}

// The bytes with the given lines (1 for the first) emptied, their line ends kept.
std::string WithoutLines(const std::string& bytes, const std::set<std::uint64_t>& lines)
{
    std::string out;
    std::uint64_t line = 1;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t lf = bytes.find('\n', start);
        const bool last = lf == std::string::npos;
        if (last)
            lf = bytes.size();
        if (!lines.contains(line))
            out.append(bytes, start, lf - start);
        else if (lf > start && bytes[lf - 1] == '\r')
            out += '\r';
        if (last)
            break;
        out += '\n';
        start = lf + 1;
        ++line;
    }
    return out;
}

class ExportPassLeaveOutTest : public test::ExportFixture, public testing::WithParamInterface<int>
{
};

// Leaving lines out writes every other record as the plain export of the same files with
// those lines emptied would, byte for byte, in every layout of line ends and across read
// blocks; lines the export would not write (a comment, a skipped line) stay as they were.
TEST_P(ExportPassLeaveOutTest, LeavesOutExactlyTheLinesAsked)
{
    m_options.workers = GetParam();
    const std::string small = CameraLines(120, "\r\n");
    const std::string large = CameraLines(40000, "\n");
    const std::string last = CameraLines(60, "\r\n") + "\r\n";
    // Records to leave out, and lines asked for that the export does not write.
    const std::set<std::uint64_t> smallOut{1, 2, 50, 83, 120};
    const std::set<std::uint64_t> largeOut{3, 5000, 17000, 17001, 25000, 39999, 40000};
    const std::set<std::uint64_t> lastOut{60};
    std::vector<ExportLeftOutLine> leaveOut;
    for (const std::uint64_t line : smallOut)
        leaveOut.push_back({0, line, "duplicate of b.asc:" + std::to_string(line) + " (3 m)"});
    leaveOut.push_back({0, 97, "duplicate of a comment"}); // a comment: nothing to leave out
    // The work list takes the files by type: Fixed_050, Red_070, Mobile_030.
    leaveOut.push_back({2, 89, "duplicate of a skipped line"});
    for (const std::uint64_t line : largeOut)
        leaveOut.push_back({2, line, "duplicate of c.asc:1 (12 m)"});
    for (const std::uint64_t line : lastOut)
        leaveOut.push_back({1, line, "duplicate of c.asc:1 (1 m)"});
    leaveOut.push_back({1, 61, "duplicate of the empty line at the end"});
    leaveOut.push_back({7, 1, "duplicate in no file"});
    std::sort(leaveOut.begin(), leaveOut.end(), [](const auto& a, const auto& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });

    AddCameraFile(1, "Fixed_050", WithoutLines(small, smallOut));
    AddCameraFile(5, "Mobile_030", WithoutLines(large, largeOut));
    AddCameraFile(2, "Red_070", WithoutLines(last, lastOut));
    ASSERT_TRUE(BuildExportWorkList(m_state));
    ASSERT_TRUE(Run(Target()));
    const std::string expected = test::ReadBytes(Target());
    const ExportCounters plain = m_state.exportCounters;
    const std::uint64_t plainReport = m_state.exportReport.Count();

    m_folder.Write("asc/Fixed_050.asc", small);
    m_folder.Write("asc/Mobile_030.asc", large);
    m_folder.Write("asc/Red_070.asc", last);
    m_options.leaveOut = std::make_shared<const std::vector<ExportLeftOutLine>>(leaveOut);
    ASSERT_TRUE(Run(Target()));
    // Not EXPECT_EQ: the text of a difference would run to megabytes.
    EXPECT_TRUE(test::ReadBytes(Target()) == expected);
    const ExportCounters& counters = m_state.exportCounters;
    EXPECT_EQ(counters.camerasExported, plain.camerasExported);
    EXPECT_EQ(counters.camerasSkipped, plain.camerasSkipped);
    // Line 83 of the first file names a mobile camera.
    EXPECT_EQ(counters.camerasLeftOut[1], 4);
    EXPECT_EQ(counters.camerasLeftOut[5], 8);
    EXPECT_EQ(counters.camerasLeftOut[2], 1);

    const PassReport& report = m_state.exportReport;
    EXPECT_EQ(report.Count(), plainReport + 13);
    std::vector<PassReportEntry> duplicates;
    for (const PassReportEntry& e : report.Entries())
        if (e.reason.starts_with("duplicate"))
            duplicates.push_back(e);
    ASSERT_EQ(duplicates.size(), 13u);
    EXPECT_EQ(duplicates[0].line, 1u);
    EXPECT_EQ(duplicates[0].reason, "duplicate of b.asc:1 (3 m)");
    EXPECT_EQ(duplicates[0].text, "1.12345,1.5,\"camera 1\",1,1");
    EXPECT_EQ(duplicates[5].line, 60u);
    EXPECT_EQ(duplicates[6].line, 3u);
    EXPECT_EQ(duplicates[12].line, 40000u);
    EXPECT_NE(std::find(report.Totals().begin(), report.Totals().end(),
                        std::pair<std::string, std::uint64_t>{kLeftOutReasonKind, 13}),
              report.Totals().end());
}

INSTANTIATE_TEST_SUITE_P(Workers, ExportPassLeaveOutTest, testing::ValuesIn(test::kWorkerCounts),
                         [](const auto& info) { return test::WorkersName(info.param); });

} // namespace
} // namespace rq
