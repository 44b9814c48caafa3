// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TextConversion.h"

#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace rq {
namespace {

using test::CrLfLines;
using test::ReadBytes;

// Checks the conversion of speed-camera text files into one camera file per type and speed, from
// single lines up to whole runs. Most tests write sources under import/txt of a temporary folder,
// take a conversion through reading, speed collection and writing, then compare counters, report
// entries and the bytes left in asc. The fixture owns the folder and a recording observer, through
// which tests count refreshes, see the shown camera counts and cancel part way. The three stages
// run in that fixed order, since the speed lists are built from the records read. The last test
// runs the same stages with sources and outputs in memory and expects the results of a run on
// disk.
constexpr std::string_view kHeader2 =
    "; Generic Ascii file created by Radarquill. (Extended with DirType and Direction).";

// Builds settings from a short ini text, so that no settings file is needed on disk. Zero stands
// for no setting at all and takes the default-constructed object; the tests expect the same plain
// output from it as from 1, while 2 and 3 add the two direction columns in opposite orders.
std::shared_ptr<const cSettingsClass> Layout(int sourceStructure)
{
    if (sourceStructure == 0)
        return std::make_shared<cSettingsClass>();
    return std::make_shared<cSettingsClass>(cSettingsClass::FromText(
        "[Settings]\nSourceStructure=" + std::to_string(sourceStructure) + "\n"));
}

// Overrides the callbacks the tests measure and inherits the rest. It must outlive the conversion
// it is handed to, which is why the fixture holds it as a member.
class RecordingObserver : public NullImportObserver
{
public:
    bool CancelRequested() override
    {
        // The query is counted before the comparison, so with cancelAfterChecks at 11 the first
        // ten queries answer false and the eleventh answers true. The flag is never cleared here,
        // so later queries stay true as well.
        ++checks;
        if (cancelAfterChecks >= 0 && checks >= cancelAfterChecks)
            cancel = true;
        return cancel;
    }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        // Other modes are let through uncounted, so refreshes stays a count of Refresh calls and
        // not of all status calls.
        if (mode == ImportStatusMode::Refresh)
            ++refreshes;
    }
    void ShowCameraCount(std::int32_t count) override { shown.push_back(count); }

    // May also be set directly by a test; the next query then returns true whatever the count is.
    bool cancel = false;
    int checks = 0;
    // A negative value turns the automatic cancel off; zero would cancel on the first query.
    int cancelAfterChecks = -1;
    int refreshes = 0;
    // Keeps every count in call order, so a test can check when the counts were shown as well as
    // their values.
    std::vector<std::int32_t> shown;
};

// Directory iteration has no defined order, so the names are sorted to make comparisons
// repeatable. The iterator throws if the folder does not exist.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class TextConversionTest : public ::testing::Test
{
protected:
    // The target folder is made up front so that listing it works even in tests where no camera
    // file is written.
    TextConversionTest() { data.MakeFolder("asc"); }

    // Layout 2 is the default: its header is kHeader2 and each record ends with DirType, then
    // Direction. No stage has run on the returned object, so a test can call the stages one by one
    // or read a single file.
    std::unique_ptr<TextConversion> Conversion(int sourceStructure = 2)
    {
        return std::make_unique<TextConversion>(data / "import/txt", data / "asc",
                                                Layout(sourceStructure), observer);
    }
    // Runs the three stages over the given sources.
    std::unique_ptr<TextConversion> Import(int sourceStructure = 2)
    {
        // The conversion is returned after writing so that its counters, speed lists and report
        // can still be read.
        auto conversion = Conversion(sourceStructure);
        conversion->ReadTextSources();
        conversion->CollectSpeeds();
        conversion->WriteTypeFiles();
        return conversion;
    }
    std::vector<std::string> TargetNames() const { return FolderNames(data / "asc"); }

    test::TempFolder data;
    RecordingObserver observer;
};

// Runs one line at a time through the reader and tells three outcomes apart. Four or six fields
// with a type from 1 to 5 give a record; the same shape with another type, such as 6 or 01, counts
// as skipped; headers, empty lines and other field counts change neither counter. Type 3 stores
// speed 0, and DirType 0 forces Direction to 0, but an empty DirType leaves Direction empty.
TEST_F(TextConversionTest, LinesBecomeRecordsOrAreSkippedOrIgnored)
{
    struct Row
    {
        const char* line;
        int type;           // table the record lands in, 0 for none
        int skipped;        // added to SkippedRecords
        const char* record; // X|Y|SPEED|DirType|Direction
    };
    // clang-format off
    const Row rows[] = {
        {"X,Y,TYPE,SPEED,DirType,Direction",  0, 0, nullptr},
        {"x,y,type,speed,dirtype,direction",  0, 0, nullptr},
        {"1.5,52.5,Type,50",                  0, 0, nullptr},
        {"1.5,52.5,1,50,1,90",                1, 0, "1.5|52.5|50|1|90"},
        {"  1.5 , 52.5 , 2 , 80 , 1 , 90  ",  2, 0, "1.5|52.5|80|1|90"},
        {"1.5,52.5,4,130",                    4, 0, "1.5|52.5|130|0|0"},
        {"1.5,52.5,3,50,1,90",                3, 0, "1.5|52.5|0|1|90"},
        {"1.5,52.5,5,30,0,90",                5, 0, "1.5|52.5|30|0|0"},
        {"1.5,52.5,1,,,",                     1, 0, "1.5|52.5|||"},
        {"1.5,52.5,1,50,1",                   0, 0, nullptr},
        {"1.5,52.5,1,50,1,90,7",              0, 0, nullptr},
        {"1.5,52.5,1",                        0, 0, nullptr},
        {"",                                  0, 0, nullptr},
        {"1.5,52.5,0,50",                     0, 1, nullptr},
        {"1.5,52.5,6,50,0,0",                 0, 1, nullptr},
        {"1.5,52.5,01,50",                    0, 1, nullptr},
        {"1.5,52.5,1.0,50",                   0, 1, nullptr},
        {"1.5,52.5,,50",                      0, 1, nullptr},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The same file is overwritten for each row and a new conversion reads it, so the counters
        // start from zero and no row depends on the one before.
        const std::string path = data.Write("one.txt", std::string(row.line) + "\r\n");
        auto conversion = Conversion();
        conversion->ReadTextSource(path);
        EXPECT_EQ(conversion->SkippedRecords(), row.skipped);
        EXPECT_EQ(conversion->CamerasRead(), row.type ? 1 : 0);
        // The other four tables must be empty too, which catches a record stored under a wrong
        // type or stored twice.
        for (int type = 1; type <= 5; ++type) {
            if (type != row.type) {
                EXPECT_EQ(conversion->RecordCount(type), 0u) << type;
            }
        }
        // Rows without a record have a null record pointer, which must not reach the string
        // comparison below.
        if (!row.type)
            continue;
        // Asserted before the record is read: an empty table has no record 0.
        ASSERT_EQ(conversion->RecordCount(row.type), 1u);
        const TextRecord r = conversion->Record(row.type, 0);
        std::string joined = std::string(r.x) + "|" + std::string(r.y) + "|" +
                             std::string(r.speed) + "|" + std::string(r.dirType) + "|" +
                             std::string(r.direction);
        EXPECT_EQ(joined, row.record);
    }
}

// Every layout the import reads, and the reason the report gives for each line passed over
// ("" for a line that is neither a record nor reported).
TEST_F(TextConversionTest, LayoutsMappedTypesAndReasons)
{
    // The rows show how a leading index is accepted: a whole number or a GUID in braces, with 5, 7
    // or 9 fields in all. The last two of 9 fields are dropped, so the row with index 17 keeps 30,
    // 1 and 90 and loses 120.5 and 45. With x1 in front, the 7 fields are reported instead.
    struct Row
    {
        const char* line;
        int type;           // table the record lands in, 0 for none
        int skipped;        // added to SkippedRecords
        const char* record; // X|Y|SPEED|DirType|Direction
        const char* reason;
    };
    // clang-format off
    const Row rows[] = {
        {"IDX,X,Y,TYPE,SPEED,DirType,Direction",          0, 0, nullptr, ""},
        {"idx,x,y,type,speed,dirtype,direction //sched", 0, 0, nullptr, ""},
        {"1,37.6932010,54.1968555,1,60,1,52",            1, 0, "37.6932010|54.1968555|60|1|52", ""},
        {"0, 4.5 , 52.5 , 2 , 80",                       2, 0, "4.5|52.5|80|0|0", ""},
        {"{3F2504E0-4F89-11D3-9A0C-0305E82C3301},4.5,52.5,4,100,1,90", 4, 0, "4.5|52.5|100|1|90", ""},
        // GUIDs are written in either letter case.
        {"{3f2504e0-4f89-11d3-9a0c-0305e82c3301},4.5,52.5,3,100,1,90", 3, 0, "4.5|52.5|0|1|90", ""},
        {"17,4.5,52.5,5,30,1,90,120.5,45",              5, 0, "4.5|52.5|30|1|90", ""},
        {"4.5,52.5,1,50 // fixed, on the A7",            1, 0, "4.5|52.5|50|0|0", ""},
        {"// a comment line",                            0, 0, nullptr, ""},
        {"  ",                                           0, 0, nullptr, ""},
        {"4.5,52.5,31,50,1,90",                          1, 0, "4.5|52.5|50|1|90", ""},
        {"8,4.5,52.5,101,50",                            5, 0, "4.5|52.5|50|0|0", ""},
        {"4.5,52.5,3,50",                                3, 0, "4.5|52.5|0|0|0", ""},
        {"4.5,52.5,32,50",                               0, 1, nullptr, "type 32"},
        {"4.5,52.5, ,50",                                0, 1, nullptr, "no type"},
        {"4.5,52.5\r,1,50",                              0, 1, nullptr, "carriage return in a field"},
        {"x1,4.5,52.5,1,50,1,90",                        0, 0, nullptr, "7 fields"},
        {"{zz},4.5,52.5,1,50",                           0, 0, nullptr, "5 fields"},
        {"4.5,52.5,1",                                   0, 0, nullptr, "3 fields"},
        {"rubbish",                                      0, 0, nullptr, "1 field"},
        {"1,4.5,52.5,1,50,1,90,3",                       0, 0, nullptr, "8 fields"},
        {"1,2,3,4,5,6,7,8,9,10,11",                      0, 0, nullptr, "10 fields or more"},
    };
    // clang-format on
    const auto settings = std::make_shared<cSettingsClass>(
        cSettingsClass::FromText("[Settings]\nSourceStructure=2\n[ImportTypes]\n31=1, 101=5\n"));
    // The settings map source type 31 to table 1 and 101 to table 5. Type 32 has no mapping, so
    // its row is skipped and reported under its own number.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string path = data.Write("one.txt", std::string(row.line) + "\r\n");
        TextConversion conversion(data / "import/txt", data / "asc", settings, observer);
        conversion.ReadTextSource(path);
        EXPECT_EQ(conversion.SkippedRecords(), row.skipped);
        EXPECT_EQ(conversion.CamerasRead(), row.type ? 1 : 0);
        const auto& entries = conversion.Report().Entries();
        // An empty reason demands an empty report, so headers, comments and blank lines must leave
        // no entry at all.
        if (*row.reason == '\0') {
            EXPECT_TRUE(entries.empty());
        } else {
            // Asserted, because the checks below index entry 0. Later entries are not looked at: a
            // file without any readable line can add one for the whole file after those of its
            // lines.
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].reason, row.reason);
            EXPECT_EQ(entries[0].line, 1u);
            // The report keeps the line as it stood in the source, without its line end but with
            // its blanks and any carriage return inside a field.
            EXPECT_EQ(entries[0].text, row.line);
            EXPECT_EQ(entries[0].file, path);
        }
        if (!row.type)
            continue;
        ASSERT_EQ(conversion.RecordCount(row.type), 1u);
        const TextRecord r = conversion.Record(row.type, 0);
        EXPECT_EQ(std::string(r.x) + "|" + std::string(r.y) + "|" + std::string(r.speed) + "|" +
                      std::string(r.dirType) + "|" + std::string(r.direction),
                  row.record);
    }
}

// A public file of the newer layout: before the mend its 7-field records were all passed over
// and the import ended "Finished" with no camera.
TEST_F(TextConversionTest, IdxFileWithByteOrderMarkImportsEveryCamera)
{
    data.Write("import/txt/idx.txt", "\xEF\xBB\xBFIDX,X,Y,TYPE,SPEED,DirType,Direction\r\n"
                                     "// exported from a camera database\r\n"
                                     "0,37.6932010,54.1968555,1,60,1,52\r\n"
                                     "1,37.7000000,54.2000000,2,90,0,0 // speed and red light\r\n"
                                     "2,37.7100000,54.2100000,1,60,2,180,250,12\r\n");
    auto conversion = Import();
    EXPECT_EQ(conversion->CamerasRead(), 3);
    EXPECT_EQ(conversion->SkippedRecords(), 0);
    EXPECT_EQ(conversion->FailedFiles(), 0);
    // The header, the comment line, the trailing comment and the two extra fields are all accepted
    // input, so none of them may be reported.
    EXPECT_TRUE(conversion->Report().Empty());
    // Cameras 0 and 2 share type 1 and speed 60 and so share this file in source order. Camera 1
    // has type 2 and speed 90 and must not appear here.
    EXPECT_EQ(
        ReadBytes(data / "asc/Fixed_Camera_060.asc"),
        CrLfLines({std::string(kHeader2), "", "37.6932010, 54.1968555, \"Fixed Camera\", 1, 52",
                   "37.7100000, 54.2100000, \"Fixed Camera\", 2, 180"}));
}

// Semicolons do not separate fields, so each such line counts as one field. A file fails when none
// of its lines is readable; a title line above a good record, as in b.txt, is reported without
// failing the file.
TEST_F(TextConversionTest, FileInNoReadableLayoutFails)
{
    data.Write("import/txt/a.txt", CrLfLines({"name;lat;lon", "A7;52.1;4.5"}));
    data.Write("import/txt/b.txt", CrLfLines({"a title line", "4.5,52.5,1,50"}));
    // After a file that gave a camera, one without a readable line still fails: the rule is
    // each file's own.
    data.Write("import/txt/c.txt", CrLfLines({"lat;lon", "52.2;4.6"}));
    auto conversion = Import();
    EXPECT_EQ(conversion->CamerasRead(), 1);
    EXPECT_EQ(conversion->FailedFiles(), 2); // a.txt and c.txt; b.txt gave a camera
    const auto& entries = conversion->Report().Entries();
    // a.txt gives two line entries and one for the file, b.txt one for its title, and c.txt two
    // and one again: 3 + 1 + 3 = 7. This fixes the indexes used below.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[2].file, data / "import/txt/a.txt");
    EXPECT_EQ(entries[2].line, 0u);
    EXPECT_EQ(entries[2].reason, "no line in a readable layout");
    EXPECT_EQ(entries[3].file, data / "import/txt/b.txt");
    EXPECT_EQ(entries[3].reason, "1 field");
    EXPECT_EQ(entries[6].file, data / "import/txt/c.txt");
    EXPECT_EQ(entries[6].line, 0u);
    EXPECT_EQ(entries[6].reason, "no line in a readable layout");
}

// The sources list the type 1 speeds as 130, 50, 80, 50, so neither source order nor text order
// would pass: as text, 130 comes before 50.
TEST_F(TextConversionTest, SpeedsAreWrittenInNumericOrderEachFileWithItsOwnCameras)
{
    data.Write("import/txt/s.txt",
               CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "1.1,51.1,1,130,0,0",
                          "1.2,51.2,1,50,1,90", "1.3,51.3,1,80,0,0", "1.4,51.4,1,50,2,180",
                          "1.5,51.5,3,50,0,0", "1.6,51.6,3,70,0,0"}));
    std::vector<std::vector<std::string>> seen;
    struct OrderObserver : RecordingObserver
    {
        std::string folder;
        std::vector<std::vector<std::string>>* seen;
        // Takes a listing of the target folder at every status call, whatever the mode. Comparing
        // the listings therefore checks the order of the files, that each exists when its call
        // comes, and that there are exactly four calls.
        void UpdateImportStatus(ImportStatusMode) override { seen->push_back(FolderNames(folder)); }
    } order;
    order.folder = data / "asc";
    order.seen = &seen;
    // Built directly because the fixture's helper would pass its own observer instead of the one
    // that takes the listings.
    TextConversion conversion(data / "import/txt", data / "asc", Layout(2), order);
    conversion.ReadTextSources();
    conversion.CollectSpeeds();
    // Duplicates are merged, and the type 3 list holds a single 0 because speeds 50 and 70 were
    // already replaced while reading.
    EXPECT_EQ(conversion.SpeedList(1), (std::vector<std::string>{"50", "80", "130"}));
    EXPECT_EQ(conversion.SpeedList(3), (std::vector<std::string>{"0"}));
    conversion.WriteTypeFiles();

    const std::vector<std::vector<std::string>> expected = {
        {"Fixed_Camera_050.asc"},
        {"Fixed_Camera_050.asc", "Fixed_Camera_080.asc"},
        {"Fixed_Camera_050.asc", "Fixed_Camera_080.asc", "Fixed_Camera_130.asc"},
        {"Fixed_Camera_050.asc", "Fixed_Camera_080.asc", "Fixed_Camera_130.asc",
         "RedLight_Camera_000.asc"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ReadBytes(data / "asc/Fixed_Camera_050.asc"),
              CrLfLines({kHeader2, "", "1.2, 51.2, \"Fixed Camera\", 1, 90",
                         "1.4, 51.4, \"Fixed Camera\", 2, 180"}));
    EXPECT_EQ(ReadBytes(data / "asc/RedLight_Camera_000.asc"),
              CrLfLines({kHeader2, "", "1.5, 51.5, \"RedLight Camera\", 0, 0",
                         "1.6, 51.6, \"RedLight Camera\", 0, 0"}));
}

// Distinct speed texts can lead to one file name: 50, 050 and 49.6 all give 050, while abc, an
// empty speed and 0 give 000. The shared file must hold the cameras of all its speeds.
TEST_F(TextConversionTest, SpeedsWithOneFileNameShareTheFileInTableOrder)
{
    data.Write("import/txt/s.txt",
               CrLfLines({"1.1,51.1,2,50", "1.2,51.2,2,050", "1.3,51.3,2,49.6", "1.4,51.4,2,50",
                          "1.5,51.5,2,abc", "1.6,51.6,2,", "1.7,51.7,2,0"}));
    auto conversion = Import(1);
    // Stable: equal values keep their order of first appearance.
    EXPECT_EQ(conversion->SpeedList(2),
              (std::vector<std::string>{"abc", "", "0", "49.6", "50", "050"}));
    EXPECT_EQ(TargetNames(),
              (std::vector<std::string>{"RedSpeed_Camera_000.asc", "RedSpeed_Camera_050.asc"}));
    const std::string header = "; Generic Ascii file created by Radarquill.";
    // The records follow the source, not the speed list: 49.6 sorts before 50, yet its camera 1.3
    // stays third. Handling the speeds one after another would change this order or overwrite the
    // file.
    EXPECT_EQ(
        ReadBytes(data / "asc/RedSpeed_Camera_050.asc"),
        CrLfLines({header, "", "1.1, 51.1, \"RedSpeed Camera\"", "1.2, 51.2, \"RedSpeed Camera\"",
                   "1.3, 51.3, \"RedSpeed Camera\"", "1.4, 51.4, \"RedSpeed Camera\""}));
    EXPECT_EQ(ReadBytes(data / "asc/RedSpeed_Camera_000.asc"),
              CrLfLines({header, "", "1.5, 51.5, \"RedSpeed Camera\"",
                         "1.6, 51.6, \"RedSpeed Camera\"", "1.7, 51.7, \"RedSpeed Camera\""}));
}

TEST_F(TextConversionTest, ManySpeedsOfOneTypeAreStillGroupedIgnoringCase)
{
    // Past a handful of speeds the groups are found through a hash table; the rule stays.
    std::string lines;
    // The first round writes 1k to 40k and the second 1K to 40K, so every speed occurs twice,
    // differing only in letter case.
    for (int round = 0; round < 2; ++round) {
        for (int speed = 1; speed <= 40; ++speed)
            lines += "1.0,51.0,5," + std::to_string(speed) + (round ? "K" : "k") + "\r\n";
    }
    data.Write("import/txt/s.txt", lines);
    auto conversion = Import();
    const auto list = conversion->SpeedList(5);
    // The 80 records must fall into 40 groups that keep the first spelling, the small k. The order
    // goes by the leading number; as plain text, 9k would come last instead of 40k.
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list.front(), "1k");
    EXPECT_EQ(list.back(), "40k");
    EXPECT_EQ(TargetNames().size(), 40u);
    EXPECT_EQ(ReadBytes(data / "asc/Mobile_Camera_040.asc"),
              CrLfLines({kHeader2, "", "1.0, 51.0, \"Mobile Camera\", 0, 0",
                         "1.0, 51.0, \"Mobile Camera\", 0, 0"}));
}

// Needs no fixture, as both functions are static. The speed is read as a leading number, rounded
// and padded to three digits: 49.6 gives 050, 50.5 gives 051 and 80 km/h gives 080. Longer numbers
// keep all their digits, while missing, negative and huge values such as 1e300 fall back to 000.
TEST(TextConversionNames, SpeedFileText)
{
    struct Row
    {
        const char* speed;
        const char* text;
    };
    // clang-format off
    const Row rows[] = {
        {"50", "050"}, {"050", "050"}, {"5", "005"}, {"130", "130"}, {"1000", "1000"},
        {"50.0", "050"}, {"49.6", "050"}, {"50.5", "051"}, {"0.4", "000"}, {"5e1", "050"},
        {"80 km/h", "080"}, {"", "000"}, {"abc", "000"}, {"0", "000"}, {"-30", "000"},
        {"1e300", "000"}, {"999999", "999999"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        EXPECT_EQ(TextConversion::SpeedFileText(row.speed), row.text);
    }
    EXPECT_EQ(TextConversion::OutputFileName(4, "130"), "Section_Camera_130.asc");
    EXPECT_EQ(TextConversion::OutputFileName(1, "50"), "Fixed_Camera_050.asc");
}

// The extension is matched without regard to case, so b.TXT is read, while d.txt.old and e.csv are
// left alone. Layout 3 writes Direction before DirType, which turns the source's 1,45 into 45, 1.
TEST_F(TextConversionTest, SeveralSourcesFillOneFileInNameOrder)
{
    data.Write("import/txt/b.TXT", CrLfLines({"2.0,52.0,5,30"}));
    data.Write("import/txt/A.txt", CrLfLines({"1.0,51.0,5,30", "1.1,51.1,5,030,1,45"}));
    data.Write("import/txt/c.txt", "3.0,53.0,5,30\n"); // LF only, no final line end
    data.Write("import/txt/d.txt.old", CrLfLines({"9.0,59.0,5,30"}));
    data.Write("import/txt/e.csv", CrLfLines({"9.0,59.0,5,30"}));
    auto conversion = Import(3);
    EXPECT_EQ(conversion->CamerasRead(), 4);
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{"Mobile_Camera_030.asc"}));
    EXPECT_EQ(
        ReadBytes(data / "asc/Mobile_Camera_030.asc"),
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the header line, split in two
        CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with Direction "
                   "and DirType).",
                   "", "1.0, 51.0, \"Mobile Camera\", 0, 0", "1.1, 51.1, \"Mobile Camera\", 45, 1",
                   "2.0, 52.0, \"Mobile Camera\", 0, 0", "3.0, 53.0, \"Mobile Camera\", 0, 0"}));
}

TEST_F(TextConversionTest, WithoutSettingsTheBasicLayoutIsWritten)
{
    data.Write("import/txt/s.txt", CrLfLines({"1.0,51.0,4,100,1,90"}));
    // The returned conversion can be dropped at once, because the written file stays in the
    // fixture's folder. The source has a direction, but the basic layout has no columns for it.
    Import(0);
    EXPECT_EQ(ReadBytes(data / "asc/Section_Camera_100.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                         "1.0, 51.0, \"Section Camera\""}));
}

TEST_F(TextConversionTest, SourceWithoutCamerasWritesNothing)
{
    data.Write("import/txt/s.txt", CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "", "a,b"}));
    auto conversion = Import();
    EXPECT_EQ(conversion->CamerasRead(), 0);
    EXPECT_TRUE(TargetNames().empty());
    // Status refreshes go with written files, so a run that writes none must not ask for one.
    EXPECT_EQ(observer.refreshes, 0);
}

TEST_F(TextConversionTest, CameraCountIsShownEvery97AndAtTheEndOfEachSource)
{
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "1.0,51.0,1,50\r\n";
    data.Write("import/txt/a.txt", lines);
    data.Write("import/txt/b.txt", "1.0,51.0,9,50\r\n1.0,51.0,1,50\r\n");
    auto conversion = Conversion();
    conversion->ReadTextSources();
    // The count runs on across sources: 97 and 194 fall inside a.txt, 200 is its end, and 201 is
    // the end of b.txt. The type 9 line in b.txt is skipped and does not add to it.
    EXPECT_EQ(observer.shown, (std::vector<std::int32_t>{97, 194, 200, 201}));
    EXPECT_EQ(conversion->SkippedRecords(), 1);
}

TEST_F(TextConversionTest, CancelWhileReadingStopsTheFileAndLeavesTheTargetEmpty)
{
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "1.0,51.0,1,50\r\n";
    data.Write("import/txt/a.txt", lines);
    data.Write("import/txt/b.txt", lines);
    observer.cancelAfterChecks = 11; // one before the file, ten lines read
    auto conversion = Conversion();
    conversion->ReadTextSources();
    EXPECT_EQ(conversion->CamerasRead(), 9);
    EXPECT_EQ(observer.shown, (std::vector<std::int32_t>{9}));
    // The later stages are still called after the cancel and must leave the target empty, even
    // though nine records are in memory.
    conversion->CollectSpeeds();
    conversion->WriteTypeFiles();
    EXPECT_TRUE(TargetNames().empty());
}

TEST_F(TextConversionTest, UnreadableSourcesAndUnwritableTargetsAreCountedAsFailures)
{
    auto conversion = Conversion();
    conversion->ReadTextSource(data / "import/txt/none.txt");
    EXPECT_EQ(conversion->FailedFiles(), 1);

    data.Write("import/txt/s.txt", CrLfLines({"1.0,51.0,1,50", "1.0,51.0,1,80", "1.0,51.0,2,50"}));
    // A folder in the way of the first output file.
    data.MakeFolder("asc/Fixed_Camera_050.asc");
    // This is a new conversion, so its count of 1 stands for the blocked output file alone and
    // does not include the missing source above.
    auto blocked = Import();
    EXPECT_EQ(blocked->FailedFiles(), 1);
    // That type's writing ends; the other types are still written.
    EXPECT_EQ(ReadBytes(data / "asc/Fixed_Camera_080.asc"), "<missing>");
    // Checked only for existence: the failure in type 1 must not keep type 2 from being written.
    EXPECT_NE(ReadBytes(data / "asc/RedSpeed_Camera_050.asc"), "<missing>");
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// The conversion over sources and outputs held in memory (the fuzz target's way in) against the
// same bytes on disk: the same output files byte for byte, the same counts and report, and
// nothing on disk. Two sources crossing the reader's chunks, every layout.
TEST(TextConversionInMemoryTest, SameAsOnDisk)
{
    std::string first = "\xEF\xBB\xBFIDX,X,Y,TYPE,SPEED,DirType,Direction\r\n";
    std::string second;
    // The moduli mix types, speeds and line ends without random input. For i = 15, the first
    // source gets 15,4.15,52.15,1,20,1,15 with a bare LF, and the second gets 4.15, 52.15 ,4, 090
    // with CR LF. Types 0 and 6 also occur, so skipped records are compared too.
    for (int i = 0; i < 9000; ++i) {
        const std::string n = std::to_string(i);
        first += n + ",4." + n + ",52." + n + "," + std::to_string(i % 7) + "," +
                 std::to_string(i % 13 * 10) + ",1," + std::to_string(i % 360) +
                 (i % 5 == 0 ? "\n" : "\r\n");
        second += "4." + n + ", 52." + n + " ," + std::to_string(i % 6 + 1) + ", 0" +
                  std::to_string(i % 4 * 30) + (i % 11 == 0 ? " // note\r\n" : "\r\n");
        // Adds a line of one field and a record with a carriage return inside Y, so that both
        // kinds of reported line reach the report.
        if (i % 97 == 0)
            second += "rubbish line\r\n4.5,52.5\r,1,50\r\n";
    }
    second += "4.5,52.5,1,50"; // no line end at the end
    for (const int sourceStructure : {0, 1, 2, 3}) {
        SCOPED_TRACE(sourceStructure);
        // A new folder for each layout keeps the files of one pass from being counted in the next.
        test::TempFolder data;
        data.MakeFolder("asc");
        const std::vector<std::string> paths = {data.Write("import/txt/a.txt", first),
                                                data.Write("import/txt/b.TXT", second)};
        NullImportObserver observer;
        // A null pointer selects the disk; otherwise sources and outputs go through the given
        // object. The choice is made before the first stage, so that reading and writing use the
        // same side.
        const auto run = [&](TextFilesInMemory* files) {
            auto conversion = std::make_unique<TextConversion>(data / "import/txt", data / "asc",
                                                               Layout(sourceStructure), observer);
            conversion->UseFilesInMemory(files);
            conversion->ReadTextSources(paths);
            conversion->CollectSpeeds();
            conversion->WriteTypeFiles();
            return conversion;
        };
        TextFilesInMemory files;
        // The keys are the very paths passed to ReadTextSources, as sources are looked up by path.
        files.sources = {{paths[0], first}, {paths[1], second}};
        // The run in memory has to come first: after the run on disk, asc would hold files and its
        // emptiness would prove nothing.
        const auto inMemory = run(&files);
        EXPECT_TRUE(FolderNames(data / "asc").empty()) << "nothing is written to disk";
        const auto onDisk = run(nullptr);

        std::vector<std::string> names;
        // Outputs are keyed by the full path they would have on disk, so the same string opens the
        // file to compare with.
        for (const auto& [path, bytes] : files.outputs) {
            SCOPED_TRACE(path);
            names.push_back(std::filesystem::path(path).filename().string());
            EXPECT_EQ(bytes, ReadBytes(path));
        }
        std::sort(names.begin(), names.end());
        // The loop above cannot notice a file that exists on disk alone; comparing the full name
        // lists does.
        EXPECT_EQ(names, FolderNames(data / "asc"));
        // Guards against a hollow success in which both runs write nothing, or next to nothing,
        // and so agree.
        EXPECT_GT(names.size(), 10u);
        EXPECT_EQ(inMemory->CamerasRead(), onDisk->CamerasRead());
        EXPECT_EQ(inMemory->SkippedRecords(), onDisk->SkippedRecords());
        EXPECT_EQ(inMemory->FailedFiles(), onDisk->FailedFiles());
        EXPECT_EQ(inMemory->Report().ToTsv(), onDisk->Report().ToTsv());
        EXPECT_EQ(inMemory->Report().Totals(), onDisk->Report().Totals());

        // A source not among those in memory cannot be read, as a missing file.
        TextFilesInMemory one;
        one.sources = {{paths[0], first}};
        // The second source still exists on disk, so the one failure also shows that a run in
        // memory does not fall back to the disk.
        const auto missing = run(&one);
        EXPECT_EQ(missing->FailedFiles(), 1);
        // Asserted, because taking the last entry of an empty list is undefined.
        ASSERT_FALSE(missing->Report().Entries().empty());
        EXPECT_EQ(missing->Report().Entries().back().reason, "file not readable");
    }
}

} // namespace
} // namespace rq
