#include "core/AppState.h"
#include "core/Classification.h"
#include "core/NumberText.h"
#include "formats/CameraAsciiFormat.h"
#include "import/ImportRun.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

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

// What the export makes of the camera files it is given: the type of each file's list (or of
// the type patterns in a camera's name), the speed from the end of the file name, X, Y and the
// two direction fields of layout 2 copied as they stand.
std::vector<std::string> ExportAgain(const Catalogue& catalogue, const cSettingsClass& settings,
                                     const std::string& folder)
{
    std::vector<std::string> records;
    for (int list = 1; list <= 5; ++list) {
        for (const auto& entry : catalogue.List(list).Entries()) {
            const std::string_view name = entry.name;
            double speed = ReadLeadingNumber(name.substr(name.size() >= 3 ? name.size() - 3 : 0));
            if (!(speed > 0))
                speed = ReadLeadingNumber(name.substr(name.size() >= 2 ? name.size() - 2 : 0));
            TextReader reader(folder + "/" + entry.name + ".asc");
            std::string_view line;
            CameraLineFields fields;
            while (reader.ReadLine(line)) {
                if (IsCameraCommentLine(line))
                    continue;
                SplitCameraLine(TrimBlanks(line), fields);
                EXPECT_TRUE(fields.wellFormed && fields.count == 5) << line;
                int type = list;
                for (int k = 1; k <= 5; ++k) {
                    bool hit = false;
                    for (const auto& pattern : *settings.TypeSearchPatterns()[k])
                        hit = hit || ContainsIgnoringCase(fields.fields[2], TrimBlanks(pattern));
                    if (hit) {
                        type = k;
                        break;
                    }
                }
                records.push_back(
                    std::string(fields.fields[0]) + "," + std::string(fields.fields[1]) + "," +
                    std::to_string(type) + "," + FormatShortestDecimal(speed > 0 ? speed : 0) +
                    "," + std::string(fields.fields[3]) + "," + std::string(fields.fields[4]));
            }
        }
    }
    return records;
}

TEST(RoundTrip, ImportedTextClassifiesAndExportsToTheSameRecords)
{
    test::TempFolder program;
    std::filesystem::copy_file(RQ_SOURCE_DIR "/data/Settings.ini", program / "Settings.ini");
    program.MakeFolder("asc");
    std::string text = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
    for (const auto& record : kExported)
        text += record + "\r\n";
    program.Write("import/txt/SpeedCamText.txt", text);

    AppState state;
    state.programFolder = state.dataFolder = program.Path();
    state.pathSuffix = "/";
    state.settings = std::make_shared<cSettingsClass>(program.Path());
    ASSERT_EQ(state.settings->SourceStructure(), 2);
    NullImportObserver observer;
    ImportRun run(state, observer);
    ASSERT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Finished);

    ListCameraFiles(state.catalogue, program / "asc");
    std::array<bool, 6> allAuto;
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
    EXPECT_EQ(ExportAgain(state.catalogue, *state.settings, program / "asc"), expected);
}

} // namespace
} // namespace rq
