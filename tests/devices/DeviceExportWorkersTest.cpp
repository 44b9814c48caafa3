// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceTestSupport.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace rq {
namespace {

// The camera files read on worker threads (and a format's bytes built there) give every
// format the bytes, counters and report of the export in turn, which hands each camera to the
// writer's Add, with and without the reader's and writer's helper threads.
class DeviceExportWorkersTest : public test::DeviceFixture,
                                public testing::WithParamInterface<DeviceFormat>
{
protected:
    DeviceExportWorkersTest()
    {
        // Files of several read blocks, with lines passed over and a long name among them.
        for (int f = 0; f < 5; ++f) {
            std::string text;
            for (int i = 0; i < 3000; ++i) {
                text += std::to_string(4 + (i * 7 + f) % 90) + "." + std::to_string(i % 997) +
                        ", " + std::to_string(50 - (i * 3) % 80) + "." + std::to_string(i % 89) +
                        ", \"cam " + std::to_string(i) + (i % 50 == 0 ? " red light" : "") +
                        " & <" + std::to_string(f) + ">\"";
                text += i % 3 == 0 ? ", 1, " + std::to_string(i % 360) : "";
                text += i % 101 == 7 ? ", \"no\"\r\n" : "\r\n";
                if (i == 1500)
                    text += "4.5, 52.0, \"" + std::string(70000, 'l') + "\"\n";
            }
            AddCameraFile(f % 5 + 1, "Many_" + std::to_string(f) + "_" + std::to_string(30 + f),
                          text);
        }
        EXPECT_TRUE(BuildExportWorkList(m_state));
    }

    // What the export wrote: the folder's files, or the one file.
    struct Written
    {
        DeviceExportResult result;
        std::map<std::string, std::string> files;
        std::string reportTsv;
        std::string totals;
    };

    Written Export(int workers, bool helperThreads)
    {
        const DeviceFormatInfo& info = InfoOf(GetParam());
        const std::string out = m_folder / ("out" + std::to_string(m_runs++));
        std::filesystem::create_directory(out);
        DeviceExportRequest request = Request(
            GetParam(), info.folderTarget ? out : out + "/cameras" + std::string(info.extension));
        request.workers = workers;
        request.leaveOut =
            std::make_shared<const std::vector<ExportLeftOutLine>>(std::vector<ExportLeftOutLine>{
                {2, 10, "duplicate of a.asc:1 (3 m)"}, {3, 2500, "duplicate of b.asc:2 (0 m)"}});
        PassReport report;
        AllowHelperThreads(helperThreads);
        Written written{RunDeviceExport(request, {}, {}, &report), {}, {}, {}};
        AllowHelperThreads(true);
        written.files = FolderBytes(out);
        written.reportTsv = report.ToTsv();
        written.totals = report.TotalsText();
        return written;
    }

    int m_runs = 0;
};

// Not GPI: GPSBabel writes the time into it, and its cameras come from the Garmin writer.
INSTANTIATE_TEST_SUITE_P(Formats, DeviceExportWorkersTest,
                         testing::Values(DeviceFormat::Ov2, DeviceFormat::GarminCsv,
                                         DeviceFormat::Sygic, DeviceFormat::Gpx, DeviceFormat::Kml,
                                         DeviceFormat::GeoJson),
                         [](const auto& info) {
                             std::string name(InfoOf(info.param).name);
                             std::erase(name, '-');
                             return name;
                         });

TEST_P(DeviceExportWorkersTest, WritesWhatTheExportInTurnWrites)
{
    const Written inTurn = Export(0, false);
    ASSERT_TRUE(inTurn.result.Succeeded()) << DeviceExportFailureText(inTurn.result);
    ASSERT_GT(inTurn.result.written, 14000u);
    EXPECT_EQ(inTurn.result.leftOut, 2u);
    for (const int workers : {0, 1, 3}) {
        for (const bool helperThreads : {true, false}) {
            if (workers == 0 && !helperThreads)
                continue;
            SCOPED_TRACE(testing::Message()
                         << workers << " workers, helper threads " << helperThreads);
            const Written written = Export(workers, helperThreads);
            ASSERT_TRUE(written.result.Succeeded()) << DeviceExportFailureText(written.result);
            EXPECT_EQ(written.result.written, inTurn.result.written);
            EXPECT_EQ(written.result.leftOut, inTurn.result.leftOut);
            for (std::size_t t = 1; t <= 5; ++t) {
                SCOPED_TRACE(t);
                EXPECT_EQ(written.result.counters.filesProcessed[t],
                          inTurn.result.counters.filesProcessed[t]);
                EXPECT_EQ(written.result.counters.camerasExported[t],
                          inTurn.result.counters.camerasExported[t]);
                EXPECT_EQ(written.result.counters.camerasSkipped[t],
                          inTurn.result.counters.camerasSkipped[t]);
                EXPECT_EQ(written.result.counters.camerasLeftOut[t],
                          inTurn.result.counters.camerasLeftOut[t]);
            }
            EXPECT_EQ(written.reportTsv, inTurn.reportTsv);
            EXPECT_EQ(written.totals, inTurn.totals);
            ASSERT_EQ(written.files.size(), inTurn.files.size());
            for (const auto& [name, bytes] : inTurn.files) {
                SCOPED_TRACE(name);
                // Not EXPECT_EQ: a difference in megabytes would fill the log.
                EXPECT_TRUE(written.files.count(name) && written.files.at(name) == bytes);
            }
        }
    }
}

} // namespace
} // namespace rq
