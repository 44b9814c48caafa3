#include "core/Classification.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

std::vector<std::string> Names(const Catalogue& catalogue, int list)
{
    std::vector<std::string> names;
    for (const auto& entry : catalogue.List(list).Entries())
        names.push_back(entry.name);
    return names;
}

std::array<bool, 6> AllAuto()
{
    std::array<bool, 6> flags;
    flags.fill(true);
    return flags;
}

class ClassificationTest : public ::testing::Test
{
protected:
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
    List({"b7.ASC", "A12.asc", "notes.txt", "a3.asc"});
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"A12", "a3", "b7"}));
    EXPECT_EQ(catalogue.List(0).At(2).fileName, "b7.ASC");
}

TEST_F(ClassificationTest, ListingEmptiesEveryListFirst)
{
    List({"A12.asc"});
    catalogue.Move(0, 3, {0});
    ListCameraFiles(catalogue, folder / "asc");
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"A12"}));
    EXPECT_TRUE(catalogue.List(3).Empty());
}

TEST_F(ClassificationTest, MissingFolderGivesEmptyLists)
{
    ListCameraFiles(catalogue, folder / "missing");
    EXPECT_TRUE(catalogue.List(0).Empty());
    EXPECT_FALSE(ClassifyFiles(catalogue, Settings("[Type1]\n*\n"), AllAuto()));
}

TEST_F(ClassificationTest, FirstMatchingTypeWinsUnlessItsAutoIsCleared)
{
    List({"red_section_50.asc", "plain.asc"});
    const auto settings = Settings("[Type2]\nred*\n[Type4]\n*section*\n");
    auto flags = AllAuto();
    EXPECT_TRUE(ClassifyFiles(catalogue, settings, flags));
    EXPECT_EQ(Names(catalogue, 2), (std::vector<std::string>{"red_section_50"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"plain"}));

    ListCameraFiles(catalogue, folder / "asc");
    flags[2] = false;
    EXPECT_TRUE(ClassifyFiles(catalogue, settings, flags));
    EXPECT_TRUE(catalogue.List(2).Empty());
    EXPECT_EQ(Names(catalogue, 4), (std::vector<std::string>{"red_section_50"}));
}

TEST_F(ClassificationTest, CandidateCarriesALowerCaseExtension)
{
    List({"b7.ASC"});
    EXPECT_TRUE(ClassifyFiles(catalogue, Settings("[Type1]\n*.asc\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"b7"}));
    EXPECT_EQ(catalogue.List(1).At(0).fileName, "b7.ASC");
}

TEST_F(ClassificationTest, FilesMovedByHandStayAndNothingMatchingMovesNothing)
{
    List({"Fixed_1.asc", "Fixed_2.asc"});
    catalogue.Move(0, 5, {0});
    EXPECT_TRUE(ClassifyFiles(catalogue, Settings("[Type1]\nfixed*\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 5), (std::vector<std::string>{"Fixed_1"}));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"Fixed_2"}));
    EXPECT_FALSE(ClassifyFiles(catalogue, Settings("[Type1]\nfixed*\n"), AllAuto()));
}

TEST_F(ClassificationTest, MalformedPatternEndsOnlyItsTypesPass)
{
    List({"a.asc", "b.asc", "c.asc"});
    const auto settings = Settings("[Type1]\na*,[b,b*\n[Type2]\nb*\n");
    EXPECT_TRUE(ClassifyFiles(catalogue, settings, AllAuto()));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Names(catalogue, 2), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"c"}));
}

TEST_F(ClassificationTest, AbsentOrEmptyPatternListsMoveNothing)
{
    List({"a.asc"});
    EXPECT_FALSE(ClassifyFiles(catalogue, cSettingsClass{}, AllAuto()));
    EXPECT_FALSE(ClassifyFiles(catalogue, Settings("[Type1]\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"a"}));
}

TEST_F(ClassificationTest, ItemsAreUsedExactlyAsWritten)
{
    List({" lead.asc", "lead.asc"});
    // The reader keeps the blank that follows a comma inside a line.
    EXPECT_TRUE(ClassifyFiles(catalogue, Settings("[Type1]\nnone, lead*\n"), AllAuto()));
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{" lead"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"lead"}));
}

TEST(Catalogue, MovedEntriesLandSortedAndMovesIgnoreBadPositions)
{
    Catalogue catalogue;
    catalogue.FillMainList({{"c", "c.asc"}, {"A", "A.asc"}, {"b", "b.asc"}, {"d", "d.asc"}});
    EXPECT_EQ(catalogue.Move(0, 1, {3, 0, 0, 99, 2}), 3u);
    EXPECT_EQ(Names(catalogue, 1), (std::vector<std::string>{"A", "c", "d"}));
    EXPECT_EQ(Names(catalogue, 0), (std::vector<std::string>{"b"}));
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
    EXPECT_EQ(catalogue.List(0).At(0).name, "f001");
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < 100; ++i)
        all.push_back(i);
    EXPECT_EQ(catalogue.Move(0, 1, all), 100u);
    EXPECT_TRUE(catalogue.List(0).Empty());
    std::vector<std::string> expected;
    for (const auto& entry : entries)
        expected.push_back(entry.name);
    EXPECT_EQ(Names(catalogue, 1), expected);
}

} // namespace
} // namespace rq
