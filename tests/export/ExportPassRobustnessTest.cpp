// SPDX-License-Identifier: GPL-3.0-or-later
// Cases found by fuzzing the export pass (fuzz/ExportPassFuzzer.cpp).
#include "export/ExportPass.h"

#include "ExportTestSupport.h"
#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

using test::CrLfLines;
using test::ReadBytes;

// A direction field holding a CR that is not part of a line end (a camera file with CR CR LF
// line ends, say) would split the record line in two: the camera is skipped and counted, as
// one whose direction holds a comma.
class ExportPassRobustnessTest : public testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(Workers, ExportPassRobustnessTest, testing::ValuesIn(test::kWorkerCounts),
                         [](const auto& info) { return test::WorkersName(info.param); });

TEST_P(ExportPassRobustnessTest, DirectionWithStrayCarriageReturnIsSkipped)
{
    test::TempFolder folder;
    AppState state;
    state.dataFolder = folder.Path();
    state.settings = std::make_shared<cSettingsClass>(
        cSettingsClass::FromText("[Settings]\nSourceStructure=3\n"));
    const std::string camera = folder.Write("Fixed_Camera_050.asc", "5.1, 52.2, \"a\", 3, 90\r\r\n"
                                                                    "5.3, 52.4, \"b\", 1, 7\r\n"
                                                                    "5.5, 52.6, \"c\", 4\r, 8\r\n");
    state.exportWorkList.push_back({camera, kFixed, "50"});
    const std::string target = folder / "SpeedCamText.txt";

    ExportPassOptions options;
    options.workers = GetParam();
    ASSERT_TRUE(test::RunExportOn(state, target, options).Succeeded());
    EXPECT_EQ(ReadBytes(target),
              CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "5.3,52.4,1,50,7,1"}));
    EXPECT_EQ(state.exportCounters.camerasExported[kFixed], 1);
    EXPECT_EQ(state.exportCounters.camerasSkipped[kFixed], 2);
}

} // namespace
} // namespace rq
