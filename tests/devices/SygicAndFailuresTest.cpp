// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stop_token>

namespace rq {
namespace {

using test::ReadBytes;

// Checks the export into an SQLite database and, for all the device formats, what is left behind
// when an export fails, is stopped or leaves cameras out. SygicTest reads and prepares databases
// through SQLite directly, with Rows and Execute, so the checks don't lean on the exporter.
// FailedDeviceExportTest runs its tests once per format: it compares a folder's bytes before and
// after a failure, and the counters and report with those of the text export.
class SygicTest : public test::DeviceFixture
{
protected:
    std::string Database() const { return m_folder / "offlinespeedcams.dat"; }

    // The rows of a query, each row's columns joined by "|" (NULL as "-").
    static std::vector<std::string> Rows(const std::string& path, const char* sql)
    {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        // Opened read-only so that a missing database is an error; the default mode would create
        // an empty one.
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        // The statement is null when the SQL could not be prepared; the loop is then skipped and
        // the result stays empty.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // Null for an SQL NULL. Otherwise the text belongs to SQLite and lasts only until
                // the next step, so it is copied into the row at once.
                const auto* text = sqlite3_column_text(statement, c);
                row += (c ? "|" : "") +
                       (text ? std::string(reinterpret_cast<const char*>(text)) : "-");
            }
            rows.push_back(row);
        }
        // Has to come before the close: SQLite refuses to close a connection that still has a
        // statement. A null statement does no harm here.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    // Creates the database if there is none and runs several statements separated by semicolons.
    // It returns nothing because the ASSERT macros can be used only in a function that returns
    // void.
    static void Execute(const std::string& path, const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

// Coordinates are stored as degrees times 100,000, so 52.25 becomes 5225000. The types are
// renumbered: the red light camera, type 3 in this program, is stored as 2. The angle is NULL,
// shown as "-", and BothWays is 1 in all four rows.
TEST_F(SygicTest, WritesEveryCameraWithSygicsTypesAndUnknownAngle)
{
    // A folder as target gets offlinespeedcams.dat inside it.
    const DeviceExportResult result =
        RunDeviceExport(Request(DeviceFormat::Sygic, m_folder.Path()));
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    EXPECT_EQ(result.files, std::vector<std::string>{Database()});
    EXPECT_EQ(
        Rows(Database(), "SELECT Id, Latitude, Longitude, Type, Angle, BothWays, "
                         "SpeedLimit, Osm FROM OfflineSpeedcam ORDER BY Id"),
        (std::vector<std::string>{"1|5225000|450000|1|-|1|50|0", "2|-3350000|-12500|1|-|1|50|0",
                                  "3|5200000|450000|5|-|1|50|0", "4|5000000|1000000|2|-|1|0|0"}));
}

TEST_F(SygicTest, KeepsWhatOthersPutThereAndReplacesOnlyItsOwnRows)
{
    // The foreign row has an angle, BothWays 0 and Osm 1, none of which this export writes, so a
    // change to that row would show.
    Execute(Database(),
            "CREATE TABLE OfflineSpeedcam(Id INT, Latitude INT, Longitude INT, Type BYTE, "
            "Angle INT, BothWays BIT, SpeedLimit INT, Osm BIT);"
            "INSERT INTO OfflineSpeedcam VALUES (7, 100, 200, 4, 90, 0, 80, 1);"
            "CREATE TABLE Other(x TEXT); INSERT INTO Other VALUES ('kept');");
    ASSERT_TRUE(RunDeviceExport(Request(DeviceFormat::Sygic, Database())).Succeeded());
    // One foreign row and four of this program's make 5. The new Ids go on from the highest one
    // there, 7, and so end at 11.
    EXPECT_EQ(Rows(Database(), "SELECT COUNT(*), MIN(Id), MAX(Id) FROM OfflineSpeedcam"),
              std::vector<std::string>{"5|7|11"});
    // Again: this program's four rows are replaced (their Ids free again), the other stays.
    ASSERT_TRUE(RunDeviceExport(Request(DeviceFormat::Sygic, Database())).Succeeded());
    EXPECT_EQ(Rows(Database(), "SELECT Id FROM OfflineSpeedcam ORDER BY Id"),
              (std::vector<std::string>{"7", "8", "9", "10", "11"}));
    EXPECT_EQ(Rows(Database(), "SELECT * FROM Other"), std::vector<std::string>{"kept"});
    EXPECT_EQ(Rows(Database(), "SELECT Angle, BothWays, Osm FROM OfflineSpeedcam WHERE Id = 7"),
              std::vector<std::string>{"90|0|1"});
    // Appending keeps this program's earlier rows too.
    DeviceExportRequest append = Request(DeviceFormat::Sygic, Database());
    // The two exports before left the mode at its default, which replaces. Appending adds four
    // rows to the five that are there.
    append.mode = DeviceExportRequest::Mode::Append;
    ASSERT_TRUE(RunDeviceExport(append).Succeeded());
    EXPECT_EQ(Rows(Database(), "SELECT COUNT(*) FROM OfflineSpeedcam"),
              std::vector<std::string>{"9"});
}

// SQLite reads nothing from a file while opening it, so text under the database's name is noticed
// only at the first access. The export has to turn that into a refusal and leave the bytes alone.
TEST_F(SygicTest, RefusesAFileThatIsNoDatabase)
{
    const std::string bytes = "X,Y,TYPE,SPEED,DirType,Direction\r\n" + std::string(600, 'x');
    m_folder.Write("offlinespeedcams.dat", bytes);
    const DeviceExportResult result = RunDeviceExport(Request(DeviceFormat::Sygic, Database()));
    ASSERT_TRUE(result.Failed(FailureKind::NotOpened));
    EXPECT_EQ(result.failure->detail, "it is not an SQLite database");
    EXPECT_EQ(ReadBytes(Database()), bytes);
}

// A failed or stopped export, of every format, leaves every target as it was and nothing
// beside it.
class FailedDeviceExportTest : public test::DeviceFixture,
                               public testing::WithParamInterface<DeviceFormat>
{
};

// Each test of the suite runs once for each of these formats, with the format's name as the last
// part of the test's name.
INSTANTIATE_TEST_SUITE_P(Formats, FailedDeviceExportTest,
                         testing::Values(DeviceFormat::Ov2, DeviceFormat::GarminCsv,
                                         DeviceFormat::Gpi, DeviceFormat::Sygic, DeviceFormat::Gpx,
                                         DeviceFormat::Kml, DeviceFormat::GeoJson),
                         [](const auto& info) {
                             std::string name(InfoOf(info.param).name);
                             // GoogleTest accepts only letters, digits and underscores in such a
                             // name, so a dash has to go.
                             std::erase(name, '-');
                             return name;
                         });

TEST_P(FailedDeviceExportTest, LeavesEveryTargetAsItWas)
{
    const DeviceFormatInfo& info = InfoOf(GetParam());
    // The first export below must succeed, and for GPI that takes the real program.
    if (GetParam() == DeviceFormat::Gpi && FindProgram("gpsbabel").empty())
        GTEST_SKIP() << "GPSBabel is not installed";
    m_folder.MakeFolder("device");
    // Either way the output lands in "device": as the folder itself or as a file inside it.
    // Comparing that one folder therefore shows a changed target as well as a leftover beside it.
    const std::string target = info.folderTarget
                                   ? m_folder / "device"
                                   : m_folder / ("device/old" + std::string(info.extension));
    // What an earlier export left.
    ASSERT_TRUE(RunDeviceExport(Request(GetParam(), target)).Succeeded());
    const auto before = FolderBytes(m_folder / "device");

    // A camera file that went missing after the list was made, and a stop.
    DeviceExportRequest missing = Request(GetParam(), target);
    // The missing file comes last, behind files that can be read, so the list fails only at its
    // end.
    missing.workList.push_back({m_folder / "asc/gone.asc", 2, "80"});
    DeviceExportResult result = RunDeviceExport(missing);
    ASSERT_TRUE(result.Failed(FailureKind::NotRead));
    EXPECT_EQ(result.failure->subject, m_folder / "asc/gone.asc");
    // A failed export must not name any file as written.
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(FolderBytes(m_folder / "device"), before);

    std::stop_source stop;
    // The stop is asked for before the export starts, so the token is already set when the export
    // first looks at it.
    stop.request_stop();
    result = RunDeviceExport(Request(GetParam(), target), stop.get_token());
    EXPECT_TRUE(result.Failed(FailureKind::Stopped));
    EXPECT_EQ(FolderBytes(m_folder / "device"), before);
}

// The cameras left out (the duplicates) are left out of every format, counted and noted in
// the report of lines passed over exactly as the speed-camera text export notes them: a line
// that is no camera stays what it is, an unordered entry is passed by.
TEST_P(FailedDeviceExportTest, TheLinesLeftOutAreCountedAndNotedAsByTheTextExport)
{
    if (GetParam() == DeviceFormat::Gpi && FindProgram("gpsbabel").empty())
        GTEST_SKIP() << "GPSBabel is not installed";
    const DeviceFormatInfo& info = InfoOf(GetParam());
    DeviceExportRequest request =
        Request(GetParam(), info.folderTarget ? m_folder / "device"
                                              : m_folder / ("out" + std::string(info.extension)));
    // Each entry has the file's place in the work list from 0, the line number from 1, and the
    // reason for the report. The second entry names a line without a camera, so three entries take
    // out just two of the four cameras.
    const auto leaveOut = std::make_shared<const std::vector<ExportLeftOutLine>>(
        std::vector<ExportLeftOutLine>{{0, 3, "duplicate of Cameras_50kmh.asc:1 (3 m)"},
                                       {0, 4, "duplicate of nothing: no camera"},
                                       {1, 1, "duplicate of Cameras_50kmh.asc:2 (0 m)"}});
    // The list is held by a shared pointer, so the device export and the text export below work
    // from the very same entries.
    request.leaveOut = leaveOut;
    PassReport report;
    const DeviceExportResult result = RunDeviceExport(request, {}, {}, &report);
    ASSERT_TRUE(result.Succeeded()) << DeviceExportFailureText(result);
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.leftOut, 2u);
    if (info.folderTarget) {
        // The two cameras left out were the only ones of their types, and a type with nothing to
        // write doesn't get an icon either.
        EXPECT_FALSE(std::filesystem::exists(m_folder / "device/Mobile Speed Camera.bmp"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "device/Red Light Camera.bmp"));
    }

    ExportPassOptions options;
    options.leaveOut = leaveOut;
    // The text export over the same state serves as the yardstick: the expected counters and
    // report come from it and are not spelled out here.
    const ExportPassResult text =
        test::RunExportOn(m_state, m_folder / "SpeedCamText.txt", options);
    ASSERT_TRUE(text.Succeeded());
    // The counters are indexed by camera type, which starts at 1.
    for (std::size_t t = 1; t <= 5; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(result.counters.filesProcessed[t], text.counters.filesProcessed[t]);
        EXPECT_EQ(result.counters.camerasExported[t], text.counters.camerasExported[t]);
        EXPECT_EQ(result.counters.camerasSkipped[t], text.counters.camerasSkipped[t]);
        EXPECT_EQ(result.counters.camerasLeftOut[t], text.counters.camerasLeftOut[t]);
    }
    EXPECT_EQ(report.ToTsv(), text.report.ToTsv());
    EXPECT_EQ(report.Totals(), text.report.Totals());
    EXPECT_EQ(report.Count(), 3u); // the line out of range and the two left out
}

// Tests both mismatches: a folder where GPX needs a file, and a file where OV2 needs a folder.
// What was there has to survive, as the last line checks for the file.
TEST_F(SygicTest, ATargetOfAnotherKindIsRefused)
{
    m_folder.MakeFolder("taken.gpx");
    const DeviceExportResult result =
        RunDeviceExport(Request(DeviceFormat::Gpx, m_folder / "taken.gpx"));
    EXPECT_TRUE(result.Failed(FailureKind::NotOpened));
    EXPECT_EQ(DeviceExportFailureText(result),
              "cannot write to " + (m_folder / "taken.gpx") + ": it is a folder");
    m_folder.Write("file", "x");
    EXPECT_TRUE(RunDeviceExport(Request(DeviceFormat::Ov2, m_folder / "file"))
                    .Failed(FailureKind::NotOpened));
    EXPECT_EQ(ReadBytes(m_folder / "file"), "x");
}

} // namespace
} // namespace rq
