// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RenameCameraFile.h"

#include "core/Classification.h"
#include "core/DataFolders.h"
#include "platform/FileServices.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace rq {
namespace {

// Starts each test with four files on disk and listed in the catalogue, so a rename can be checked
// on both sides: FilesOnDisk and ReadBytes look at the folder, MainNames and RowOf at list 0. Each
// file's content names the file it was written as, which shows after a rename whose bytes ended up
// where.
class RenameCameraFileTest : public ::testing::Test
{
protected:
    RenameCameraFileTest()
    {
        // The setting and the program folder must be in place before LoadDataFolders runs, and the
        // files must be written before ListCameraFiles reads the folder.
        store.Write("DemoMode", "0");
        state.programFolder = folder.Path();
        LoadDataFolders(state, store);
        for (const char* file : {"A12.asc", "b7.ASC", "C3.asc", "Zeta.asc"})
            folder.Write(std::string("asc/") + file, std::string("contents of ") + file);
        ListCameraFiles(state.catalogue, CameraFolder(state));
    }

    // Keeps the list's own order, so comparing the result also checks sorting. These are names
    // without the extension; the entry's fileName keeps it.
    std::vector<std::string> MainNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : state.catalogue.List(0).Entries())
            names.push_back(entry.name);
        return names;
    }
    // The match is exact, case included. For an unknown name the result is the number of entries,
    // a row past the end, which RenameCameraFile reports as Missing. Rows shift when a rename
    // re-sorts the list, so tests look them up afresh each time.
    std::size_t RowOf(std::string_view name) const
    {
        const auto& entries = state.catalogue.List(0).Entries();
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const CatalogueEntry& e) { return e.name == name; });
        return static_cast<std::size_t>(it - entries.begin());
    }
    // What the rename did; a test failure with its line when it failed.
    static Renaming Done(const Result<Renaming>& result)
    {
        // A failed result is recorded here and an empty Renaming returned, so the caller goes on
        // to its own checks instead of reading a value that is not there.
        EXPECT_TRUE(result) << result.Message();
        return result.ValueOr(Renaming{});
    }
    std::vector<std::string> FilesOnDisk() const
    {
        auto names = ListFolderFiles(folder / "asc")->names;
        // Folder order is not fixed, so names are sorted to make two snapshots comparable. This
        // sort goes by bytes, upper case first, unlike the catalogue's order, which ignores case.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder folder;
    MemoryUserSettingsStore store;
    AppState state;
};

TEST_F(RenameCameraFileTest, RenamesOnDiskAndPutsTheEntryAtItsSortedPlace)
{
    const Renaming result = Done(RenameCameraFile(state, RowOf("A12"), "B07"));
    ASSERT_EQ(result.outcome, RenameOutcome::Renamed);
    // Case is ignored in sorting: "B07" goes before "b7" because 0 comes before 7. It therefore
    // stays in row 0, where A12 was.
    EXPECT_EQ(MainNames(), (std::vector<std::string>{"B07", "b7", "C3", "Zeta"}));
    EXPECT_EQ(result.row, 0u);
    EXPECT_EQ(state.catalogue.List(0).At(result.row).fileName, "B07.asc");
    EXPECT_EQ(test::ReadBytes(folder / "asc/B07.asc"), "contents of A12.asc");
    EXPECT_FALSE(FileExists(folder / "asc/A12.asc"));
}

TEST_F(RenameCameraFileTest, FileListedWithAnUpperCaseExtensionIsRenamed)
{
    ASSERT_EQ(Done(RenameCameraFile(state, RowOf("b7"), "Mobile_60")).outcome,
              RenameOutcome::Renamed);
    // The new file gets the lower-case extension whatever the old one had, while the old path must
    // be built from the listed file name: "b7" plus ".asc" would not find b7.ASC where case
    // matters.
    EXPECT_EQ(test::ReadBytes(folder / "asc/Mobile_60.asc"), "contents of b7.ASC");
    EXPECT_FALSE(FileExists(folder / "asc/b7.ASC"));
    EXPECT_EQ(MainNames(), (std::vector<std::string>{"A12", "C3", "Mobile_60", "Zeta"}));
}

// What the user typed is the new name as it stands: no extension is taken off and no blank.
TEST_F(RenameCameraFileTest, TypedNameIsUsedAsItStands)
{
    struct Row
    {
        const char* typed;
        const char* file;
    };
    // The extension is added even when the typed text already ends in it, so "B07.asc" becomes
    // B07.asc.asc on disk and is listed as "B07.asc".
    for (const Row row : {Row{"B07.asc", "B07.asc.asc"}, Row{" B07 ", " B07 .asc"},
                          Row{"Ünïcode", "Ünïcode.asc"}}) {
        SCOPED_TRACE(row.typed);
        ASSERT_EQ(Done(RenameCameraFile(state, RowOf("A12"), row.typed)).outcome,
                  RenameOutcome::Renamed);
        EXPECT_EQ(test::ReadBytes(folder / (std::string("asc/") + row.file)),
                  "contents of A12.asc");
        EXPECT_EQ(state.catalogue.List(0).At(RowOf(row.typed)).name, row.typed);
        // Back again for the next row.
        ASSERT_EQ(Done(RenameCameraFile(state, RowOf(row.typed), "A12")).outcome,
                  RenameOutcome::Renamed);
    }
}

TEST_F(RenameCameraFileTest, NamesThatChangeNothingOrAreRefusedLeaveFilesAndListAlone)
{
    struct Row
    {
        const char* label;
        // A std::string, not a char pointer, because the NUL row needs its length of 3 given; read
        // as a C string, it would end after "a".
        std::string typed;
        RenameOutcome outcome;
        RenameRefusal refusal;
    };
    using O = RenameOutcome;
    using R = RenameRefusal;
    // The entry's own name in another case counts as unchanged, not as taken. Other names are
    // compared without case and by listed name, so "B7" clashes with b7.ASC even though the new
    // file would be B7.asc.
    std::vector<Row> rows = {
        {"empty", "", O::Unchanged, R::None},
        {"same name in other case", "a12", O::Unchanged, R::None},
        {"taken", "C3", O::Refused, R::NameTaken},
        {"taken in other case", "zeta", O::Refused, R::NameTaken},
        {"taken with upper-case extension", "B7", O::Refused, R::NameTaken},
        {"dot", ".", O::Refused, R::LeadingDot},
        {"dot dot", "..", O::Refused, R::LeadingDot},
        {"would be hidden", ".A12", O::Refused, R::LeadingDot},
        {"NUL", std::string("a\0b", 3), O::Refused, R::ControlCharacter},
        {"tab", "a\tb", O::Refused, R::ControlCharacter},
        // The characters the user can change are named before the leading dot.
        {"dot and colon", ".a:b", O::Refused, R::InvalidCharacter},
    };
    for (char c : kInvalidNameCharacters)
        rows.push_back({"invalid character", std::string("New") + c + "Name", O::Refused,
                        R::InvalidCharacter});
    // Pins the size of the set, since the loop above would pass with fewer rows if a character
    // were dropped from it.
    ASSERT_EQ(kInvalidNameCharacters.size(), 12u);

    const auto filesBefore = FilesOnDisk();
    const auto namesBefore = MainNames();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.label) + ": " + row.typed);
        // No row may rename anything, so A12 is still there for each one and the snapshots taken
        // before the loop stay valid throughout.
        const Renaming result = Done(RenameCameraFile(state, RowOf("A12"), row.typed));
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.refusal, row.refusal);
        EXPECT_EQ(FilesOnDisk(), filesBefore);
        EXPECT_EQ(MainNames(), namesBefore);
    }
}

TEST_F(RenameCameraFileTest, RenameTheFileSystemRefusesFailsAndKeepsTheEntry)
{
    // The file is removed behind the catalogue's back, so the entry is still listed when the
    // rename finds nothing on disk.
    ASSERT_TRUE(DeleteFile(folder / "asc/A12.asc"));
    EXPECT_EQ(RenameCameraFile(state, RowOf("A12"), "B07").Error(),
              (Failure{FailureKind::Missing, folder / "asc/A12.asc"}));
    // With ".asc" the name has 304 bytes, more than the 255 that common Linux file systems allow,
    // so the system call itself fails.
    const std::string tooLong(300, 'x');
    const Result<Renaming> refused = RenameCameraFile(state, RowOf("C3"), tooLong);
    ASSERT_TRUE(refused.Is(FailureKind::NotRenamed)) << refused.Message();
    EXPECT_EQ(refused.Error().subject,
              folder / "asc/C3.asc" + " to " + folder / ("asc/" + tooLong + ".asc"));
    EXPECT_EQ(refused.Error().osError, ENAMETOOLONG);
    // A12 stays listed although its file is gone: a failed rename does not tidy up the list.
    EXPECT_EQ(MainNames(), (std::vector<std::string>{"A12", "b7", "C3", "Zeta"}));
    EXPECT_TRUE(FileExists(folder / "asc/C3.asc"));
    // A row past the end is a failure result, not an out-of-range access.
    EXPECT_TRUE(RenameCameraFile(state, 99, "B07").Is(FailureKind::Missing));
    EXPECT_EQ(MainNames(), (std::vector<std::string>{"A12", "b7", "C3", "Zeta"}));
}

TEST_F(RenameCameraFileTest, TypeListsAndExportResultsAreLeftAlone)
{
    // Zeta goes to list 3, and the counter and work list get entries, so that the rename in the
    // main list has something it could wrongly disturb.
    state.catalogue.Move(0, 3, {RowOf("Zeta")});
    state.exportCounters.camerasExported[3] = 7;
    state.exportWorkList.push_back({folder / "asc/Zeta.asc", 3, "0"});

    ASSERT_EQ(Done(RenameCameraFile(state, RowOf("A12"), "Alpha")).outcome, RenameOutcome::Renamed);
    EXPECT_EQ(state.catalogue.List(3).Size(), 1u);
    EXPECT_EQ(state.catalogue.List(3).At(0).name, "Zeta");
    EXPECT_EQ(state.exportCounters.camerasExported[3], 7);
    EXPECT_EQ(state.exportWorkList.size(), 1u);
    // A name already used by a file in a type list is taken too.
    EXPECT_EQ(Done(RenameCameraFile(state, RowOf("Alpha"), "ZETA")).outcome,
              RenameOutcome::Refused);
}

} // namespace
} // namespace rq
