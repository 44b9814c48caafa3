// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Classification.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks how camera files are listed from a folder and sorted into types by the patterns of the
// settings, and how a catalogue moves entries between its lists. List 0 holds the files not yet
// classified and lists 1 to 5 the types. ListCameraFiles empties all lists and fills list 0,
// ClassifyFiles moves matching entries out of it, and Names reads a list back in order, without
// extensions, for comparison.
std::vector<std::string> Names(const Catalogue& catalogue, int list)
{
    std::vector<std::string> names;
    for (const auto& entry : catalogue.List(list).Entries())
        names.push_back(entry.name);
    return names;
}

// Lets each type take part in classification. The flags are indexed by type number, so a test
// switches type 2 off with flags[2] = false.
PerType<bool> AllAuto()
{
    PerType<bool> flags;
    flags.fill(true);
    return flags;
}

class ClassificationTest : public ::testing::Test
{
protected:
    // Writes empty files, since the name alone decides the type, and then lists the folder. Files
    // from an earlier call in the same test are still there and are listed again.
    void List(std::initializer_list<const char*> files)
    {
        for (const char* file : files)
            folder.Write(std::string("asc/") + file, "");
        ListCameraFiles(catalogue, folder / "asc");
    }
    cSettingsClass Settings(std::string_view text) { return cSettingsClass::FromText(text); }

    test::TempFolder folder;
    Catalogue catalogue;
};

TEST_F(ClassificationTest, ListingTakesAscFilesInAnyCaseSortedAndRemembersTheRealName)
{
    // The extension is matched in any case and cut from the name, while fileName keeps "b7.ASC" as
    // it is on disk.
    List({"b7.ASC", "A12.asc", "notes.txt", "a3.asc"});
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"A12", "a3", "b7"}));
    EXPECT_EQ(catalogue.List(0).At(2).fileName, "b7.ASC");
}

TEST_F(ClassificationTest, ListingEmptiesEveryListFirst)
{
    List({"A12.asc"});
    // Puts the file into type 3 by hand, so that listing again has something to empty. The file
    // must come back once, in list 0.
    catalogue.Move(0, 3, {0});
    ListCameraFiles(catalogue, folder / "asc");
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"A12"}));
    EXPECT_TRUE(catalogue.List(3).Empty());
}

TEST_F(ClassificationTest, MissingFolderGivesEmptyLists)
{
    ListCameraFiles(catalogue, folder / "missing");
    EXPECT_TRUE(catalogue.List(0).Empty());
    // The pattern matches any name, so false can only mean that there was no file to move.
    EXPECT_FALSE(ClassifyFiles(catalogue, Settings("[Type1]\n*\n"), AllAuto()));
}

TEST_F(ClassificationTest, FirstMatchingTypeWinsUnlessItsAutoIsCleared)
{
    List({"red_section_50.asc", "plain.asc"});
    // The name red_section_50 matches both patterns; type 2 is tried before type 4 and takes it.
    const auto settings = Settings("[Type2]\nred*\n[Type4]\n*section*\n");
    auto flags = AllAuto();
    EXPECT_TRUE(ClassifyFiles(catalogue, settings, flags));
    EXPECT_EQ(Names(catalogue, 2), (std::vector<std::string>{"red_section_50"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"plain"}));

    // Classification looks only at list 0, so the file has to be listed again before the second
    // pass. With type 2 off, type 4 gets it.
    ListCameraFiles(catalogue, folder / "asc");
    flags[2] = false;
    EXPECT_TRUE(ClassifyFiles(catalogue, settings, flags));
    EXPECT_TRUE(catalogue.List(2).Empty());
    EXPECT_EQ(Names(catalogue, 4), (std::vector<std::string>{"red_section_50"}));
}

TEST_F(ClassificationTest, CandidateCarriesALowerCaseExtension)
{
    List({"b7.ASC"});
    // The listed name is "b7", so this pattern can match only because the extension is added for
    // the comparison.
    EXPECT_TRUE(ClassifyFiles(catalogue, Settings("[Type1]\n*.asc\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"b7"}));
    EXPECT_EQ(catalogue.List(1).At(0).fileName, "b7.ASC");
}

TEST_F(ClassificationTest, FilesMovedByHandStayAndNothingMatchingMovesNothing)
{
    List({"Fixed_1.asc", "Fixed_2.asc"});
    // Position 0 is Fixed_1. The type 1 pattern matches it as well, but it is no longer in list 0
    // and so stays in type 5.
    catalogue.Move(0, 5, {0});
    EXPECT_TRUE(ClassifyFiles(catalogue, Settings("[Type1]\nfixed*\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 5), (std::vector<std::string>{"Fixed_1"}));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"Fixed_2"}));
    // Both files have left list 0, so a second pass moves nothing and says so.
    EXPECT_FALSE(ClassifyFiles(catalogue, Settings("[Type1]\nfixed*\n"), AllAuto()));
}

TEST_F(ClassificationTest, MalformedPatternEndsOnlyItsTypesPass)
{
    List({"a.asc", "b.asc", "c.asc"});
    // The second item has an unclosed bracket. Type 1 has taken "a" by then and keeps it, but
    // never gets to its own b*, which leaves "b" for type 2.
    const auto settings = Settings("[Type1]\na*,[b,b*\n[Type2]\nb*\n");
    EXPECT_TRUE(ClassifyFiles(catalogue, settings, AllAuto()));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Names(catalogue, 2), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"c"}));
}

TEST_F(ClassificationTest, AbsentOrEmptyPatternListsMoveNothing)
{
    List({"a.asc"});
    // First no section at all, then a section without items: neither may count as a pattern that
    // matches everything.
    EXPECT_FALSE(ClassifyFiles(catalogue, cSettingsClass{}, AllAuto()));
    EXPECT_FALSE(ClassifyFiles(catalogue, Settings("[Type1]\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"a"}));
}

TEST_F(ClassificationTest, ItemsAreUsedExactlyAsWritten)
{
    // Two names that differ only in the leading blank, so the pattern " lead*" must take one and
    // leave the other.
    List({" lead.asc", "lead.asc"});
    // The reader keeps the blank that follows a comma inside a line.
    EXPECT_TRUE(ClassifyFiles(catalogue, Settings("[Type1]\nnone, lead*\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{" lead"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"lead"}));
}

// The shipped Settings.ini over names as public collections and the import give them; 0 for a
// name that stays unclassified.
TEST_F(ClassificationTest, ShippedSettingsClassifyTheNamesOfPublicCollections)
{
    const cSettingsClass shipped(RQ_SOURCE_DIR "/data");
    ASSERT_EQ(shipped.SourceStructure(), SourceStructure::DirTypeFirst);
    EXPECT_TRUE(shipped.ImportTypes().empty());
    EXPECT_EQ(shipped.ExportLayout(), ExportLayout::Plain);
    // Several rows guard against near misses: Speed_Cameras_50 is type 1 but Mobile_Speed_Cameras
    // is type 5, and US_Intersection_Cameras stays unclassified although it contains "section".
    // The German word with an umlaut comes once in Latin-1 and once in UTF-8.
    struct Row
    {
        const char* name;
        int type;
    };
    // clang-format off
    const Row rows[] = {
        {"Fixed_Camera_050.asc", 1}, {"RedSpeed_Camera_080.asc", 2}, {"RedLight_Camera_000.asc", 3},
        {"Section_Camera_130.asc", 4}, {"Mobile_Camera_030.asc", 5},
        {"GATSO_UK_30mph.asc", 1}, {"UK_Gatso_40mph.asc", 1},
        {"Speed_Cameras_50.asc", 1}, {"UK_Speed_Cameras_30mph.asc", 1},
        {"Speed Cameras 60.asc", 1},
        {"Mobile_Speed_Cameras.asc", 5}, {"Section_Speed_Camera_100.asc", 4},
        {"UK_Redlight_Cameras.asc", 3}, {"DE_Section_Control_100.asc", 4},
        {"US_Intersection_Cameras.asc", 0},
        {"NL_Mobile_Flitsers.asc", 5}, {"NL_Mobiele_Flitsers.asc", 5},
        {"DE_Blitzer_Mobil.asc", 5}, {"DE_Starenkasten_50.asc", 1},
        {"DE_Blitzer_Station\xE4r_80.asc", 1}, {"DE_Blitzer_Station\xC3\xA4r_80.asc", 1},
        {"DE_Ampelblitzer.asc", 3}, {"DE_Rotlicht.asc", 3}, {"DE_Abschnittskontrolle.asc", 4},
        {"FR_Radars_Fixes_80kmh.asc", 1}, {"FR_Feux_Rouges.asc", 3},
        {"FR_Radar_Troncon_110.asc", 4}, {"FR_Vitesse_Moyenne.asc", 4},
        {"FR_Radars_Mobiles.asc", 5}, {"FR_Radar_Embarque.asc", 5},
        {"NL_Flitspalen_80.asc", 1}, {"NL_Vaste_Flitsers.asc", 1}, {"Snelheidscamera_50.asc", 1},
        {"NL_Roodlicht.asc", 3}, {"NL_Stoplicht_Cameras.asc", 3}, {"BE_Trajectcontrole.asc", 4},
        {"Other_Points.asc", 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder and a catalogue of its own for each name, so no row can affect another.
        test::TempFolder files;
        files.Write(std::string("asc/") + row.name, "");
        Catalogue one;
        ListCameraFiles(one, files / "asc");
        ClassifyFiles(one, shipped, AllAuto());
        // Looks at all six lists, so a file that landed in the wrong one, or in two, is noticed.
        for (int list = 0; list <= 5; ++list)
            EXPECT_EQ(Names(one, list).size(), list == row.type ? 1u : 0u) << list;
    }
}

TEST(Catalogue, MovedEntriesLandSortedAndMovesIgnoreBadPositions)
{
    Catalogue catalogue;
    catalogue.FillMainList({{"c", "c.asc"}, {"A", "A.asc"}, {"b", "b.asc"}, {"d", "d.asc"}});
    // Positions refer to the sorted list A, b, c, d. Of 3, 0, 0, 99 and 2, the repeated 0 counts
    // once and 99 is out of range, so d, A and c move: three entries.
    EXPECT_EQ(catalogue.Move(0, 1, {3, 0, 0, 99, 2}), 3u);
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"A", "c", "d"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"b"}));
    // A move from a list to itself does nothing and reports 0.
    EXPECT_EQ(catalogue.Move(1, 1, {0}), 0u);
    EXPECT_EQ(catalogue.Move(1, 2, {}), 0u);
}

TEST(Catalogue, LargeMovesMergeIntoTheSortedTarget)
{
    // Even names go to type 1 first, then the odd ones follow in one move: both lists must
    // stay sorted and complete.
    Catalogue catalogue;
    std::vector<CatalogueEntry> entries;
    for (int i = 0; i < 200; ++i) {
        // "f000" to "f199": the number padded to three digits.
        std::string name = std::to_string(i);
        // Pads 7 to "007", so that order by name equals order by number. No number here has more
        // than three digits, so the subtraction cannot wrap around.
        name.insert(0, 3 - name.size(), '0');
        name.insert(0, 1, 'f');
        entries.push_back({name, name + ".asc"});
    }
    catalogue.FillMainList(entries);
    std::vector<std::size_t> even;
    for (std::size_t i = 0; i < 200; i += 2)
        even.push_back(i);
    EXPECT_EQ(catalogue.Move(0, 1, even), 100u);
    ASSERT_EQ(catalogue.List(0).Size(), 100u);
    // Position and number agree in the sorted list, so taking the even positions leaves f001 as
    // the first entry.
    EXPECT_EQ(catalogue.List(0).At(0).name, "f001");
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < 100; ++i)
        all.push_back(i);
    // Each odd name belongs between two even ones or after the last, so appending without merging
    // would fail the comparison below.
    EXPECT_EQ(catalogue.Move(0, 1, all), 100u);
    EXPECT_TRUE(catalogue.List(0).Empty());
    std::vector<std::string> expected;
    for (const auto& entry : entries)
        expected.push_back(entry.name);
    EXPECT_EQ(Names(catalogue, 1), expected);
}

} // namespace
} // namespace rq
