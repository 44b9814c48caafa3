// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppState.h"
#include "core/Classification.h"
#include "core/DataFolders.h"
#include "core/NumberText.h"
#include "export/ExportPass.h"
#include "export/ExportWorkList.h"
#include "formats/CameraAsciiFormat.h"
#include "import/ImportRun.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace rq {
namespace {

using test::CrLfLines;

// The records of a speed-camera text file as the export writes them from a demonstration-like
// tree: every type, several speeds, directions, coordinates in the camera files' own forms.
const std::vector<std::string> kExported = {
    "4.89012,52.37021,1,50,0,0",   "-0.12760,51.50740,1,50,1,90",  "2.3522,48.8566,1,80,2,270",
    "13.40495,52.52001,2,80,1,45", "-3.70379,40.41678,2,50,0,0",   "4.47917,51.92250,3,0,1,180",
    "5.12142,52.09074,3,0,0,0",    "11.57549,48.13743,4,130,1,0",  "8.68212,50.11092,4,100,2,315",
    "-1.89983,52.48624,5,30,0,0",  "-2.24263,53.48076,5,30,1,135",
};

// Runs the real export pass over the classified lists into a file of its own and returns the
// records it wrote, in the order it wrote them (the header checked and left out).
std::vector<std::string> ExportAgain(AppState& state, const std::string& target)
{
    EXPECT_TRUE(BuildExportWorkList(state));
    EXPECT_TRUE(RunExportPass(MakeExportRequest(state, target)).Succeeded());
    TextReader reader(target);
    std::vector<std::string> records;
    std::string line;
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "X,Y,TYPE,SPEED,DirType,Direction");
    while (reader.ReadLine(line))
        records.push_back(line);
    EXPECT_FALSE(reader.Failed());
    return records;
}

// A program folder with the shipped settings, an empty asc/ and txt/, and kExported as the
// speed-camera text file to import; the state points at it.
AppState ProgramWithTextToImport(test::TempFolder& program)
{
    std::filesystem::copy_file(RQ_SOURCE_DIR "/data/Settings.ini", program / "Settings.ini");
    program.MakeFolder("asc");
    program.MakeFolder("txt");
    std::string text = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
    for (const auto& record : kExported)
        text += record + "\r\n";
    program.Write("import/txt/SpeedCamText.txt", text);

    AppState state;
    state.programFolder = state.dataFolder = program.Path();
    state.pathSuffix = "/";
    state.settings = std::make_shared<cSettingsClass>(program.Path());
    return state;
}

TEST(RoundTrip, ImportedTextClassifiesAndExportsToTheSameRecords)
{
    test::TempFolder program;
    AppState state = ProgramWithTextToImport(program);
    ASSERT_EQ(state.settings->SourceStructure(), SourceStructure::DirTypeFirst);
    NullImportObserver observer;
    ImportRun run(state, observer);
    ASSERT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Finished);

    ListCameraFiles(state.catalogue, program / "asc");
    PerType<bool> allAuto;
    allAuto.fill(true);
    ClassifyFiles(state.catalogue, *state.settings, allAuto);
    EXPECT_TRUE(state.catalogue.List(Catalogue::kMainList).Entries().empty());
    const std::vector<std::string> expectedLists[6] = {
        {},
        {"Fixed_Camera_050", "Fixed_Camera_080"},
        {"RedSpeed_Camera_050", "RedSpeed_Camera_080"},
        {"RedLight_Camera_000"},
        {"Section_Camera_100", "Section_Camera_130"},
        {"Mobile_Camera_030"},
    };
    for (int list = 1; list <= 5; ++list) {
        std::vector<std::string> names;
        for (const auto& entry : state.catalogue.List(list).Entries())
            names.push_back(entry.name);
        EXPECT_EQ(names, expectedLists[list]) << list;
    }

    // The export walks the type lists, each file in list order: the same records come back,
    // grouped by type and speed, each group in its original order.
    std::vector<std::string> expected = kExported;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        const auto key = [](const std::string& r) {
            const auto third = r.find(',', r.find(',') + 1);
            return std::make_pair(r[third + 1], ReadLeadingNumber(r.substr(third + 3)));
        };
        return key(a) < key(b);
    });
    EXPECT_EQ(ExportAgain(state, program / "again.txt"), expected);
}

// Lists and classifies the camera folder (every Auto on), exports it into SpeedCamText.txt
// and returns its records, sorted: the order of files and cameras may change on the way.
std::vector<std::string> ExportTree(AppState& state)
{
    ListCameraFiles(state.catalogue, CameraFolder(state));
    PerType<bool> allAuto;
    allAuto.fill(true);
    ClassifyFiles(state.catalogue, *state.settings, allAuto);
    EXPECT_TRUE(state.catalogue.List(Catalogue::kMainList).Entries().empty());
    EXPECT_TRUE(BuildExportWorkList(state));
    EXPECT_TRUE(RunExportPass(MakeExportRequest(state, SpeedCameraTextFile(state))).Succeeded());
    TextReader reader(SpeedCameraTextFile(state));
    std::vector<std::string> records;
    std::string line;
    reader.ReadLine(line); // the header
    while (reader.ReadLine(line))
        records.push_back(line);
    std::sort(records.begin(), records.end());
    return records;
}

// What a record becomes on its way through the text import, by the import's rules: a type 3
// camera is written to RedLight_Camera_000.asc (the import sets SPEED to "0" for type 3), so a
// camera whose name made it type 3 in a file with a speed comes back with speed 0; and a
// Direction is set to "0" when DirType is "0". Everything else comes back as it was.
std::string AfterTextImport(const std::string& record)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = record.find(',', start);
        fields.push_back(record.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() != 6)
        return record;
    if (fields[2] == "3")
        fields[3] = "0";
    if (fields[4] == "0")
        fields[5] = "0";
    return fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4] + "," +
           fields[5];
}

// The demonstration tree, exported, imported back as text and exported again, gives the same
// records (types, speeds, coordinates, directions), apart from what the import's rules change.
TEST(RoundTrip, DemonstrationTreeExportsToTheSameRecordsAfterATextImport)
{
    test::TempFolder program;
    std::filesystem::copy_file(RQ_SOURCE_DIR "/data/Settings.ini", program / "Settings.ini");
    program.MakeFolder("asc");
    program.MakeFolder("txt");
    program.MakeFolder("import/txt");
    for (const auto& file :
         std::filesystem::directory_iterator(RQ_SOURCE_DIR "/data/demo/asc_demo"))
        std::filesystem::copy_file(file.path(),
                                   program / ("asc/" + file.path().filename().string()));

    AppState state;
    state.programFolder = state.dataFolder = program.Path();
    state.pathSuffix = "/";
    state.settings = std::make_shared<cSettingsClass>(program.Path());
    const std::vector<std::string> exported = ExportTree(state);
    ASSERT_GE(exported.size(), 20u);
    std::vector<std::string> expected;
    for (const std::string& record : exported)
        expected.push_back(AfterTextImport(record));
    std::sort(expected.begin(), expected.end());
    // The tree holds a red light camera in a file with a speed (FR_Radars_Fixes_80kmh.asc),
    // the case the import changes.
    EXPECT_NE(expected, exported);

    std::filesystem::copy_file(SpeedCameraTextFile(state), program / "import/txt/SpeedCamText.txt");
    NullImportObserver observer;
    ImportRun run(state, observer);
    ASSERT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Finished);
    EXPECT_EQ(ExportTree(state), expected);
}

// Export, import and export again give the same file byte for byte, in either layout.
class RoundTripLayoutTest : public testing::TestWithParam<ExportLayout>
{
};

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTripLayoutTest,
                         testing::Values(ExportLayout::Plain, ExportLayout::Idx),
                         [](const auto& info) {
                             return info.param == ExportLayout::Idx ? "Idx" : "Plain";
                         });

TEST_P(RoundTripLayoutTest, ExportImportExportIsByteIdentical)
{
    test::TempFolder program;
    AppState state = ProgramWithTextToImport(program);
    ExportPassOptions options;
    options.layout = GetParam();
    const auto importAndExport = [&] {
        NullImportObserver observer;
        ImportRun run(state, observer);
        EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Finished);
        state.catalogue = Catalogue{};
        ListCameraFiles(state.catalogue, CameraFolder(state));
        PerType<bool> allAuto;
        allAuto.fill(true);
        ClassifyFiles(state.catalogue, *state.settings, allAuto);
        EXPECT_TRUE(BuildExportWorkList(state));
        EXPECT_TRUE(RunExportPass(MakeExportRequest(state, SpeedCameraTextFile(state), options))
                        .Succeeded());
        return test::ReadBytes(SpeedCameraTextFile(state));
    };
    const std::string first = importAndExport();
    program.Write("import/txt/SpeedCamText.txt", first);
    const std::string second = importAndExport();
    EXPECT_EQ(second, first);
    EXPECT_EQ(first.rfind(GetParam() == ExportLayout::Idx ? "IDX,X,Y,TYPE" : "X,Y,TYPE", 0), 0u);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'),
              static_cast<long>(kExported.size() + 1));
}

} // namespace
} // namespace rq
