// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileServices.h"

#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace rq {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileServices, WildcardListingIgnoresCaseAndLeavesOutHiddenFilesAndFolders)
{
    test::TempFolder folder;
    folder.Write("A12.asc", "");
    folder.Write("b7.ASC", "");
    folder.Write("notes.txt", "");
    folder.Write(".hidden.asc", "");
    folder.Write("x.asc.bak", "");
    folder.MakeFolder("sub.asc");
    const auto listing = ListFilesWildcard(folder.Path(), "*.asc");
    EXPECT_TRUE(listing.complete);
    EXPECT_EQ(Sorted(listing.names), (std::vector<std::string>{"A12.asc", "b7.ASC"}));
}

TEST(FileServices, ReadOnlyFilesAreListedAndDeleted)
{
    test::TempFolder folder;
    const std::string path = folder.Write("ro.asc", "x");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_EQ(ListFilesWildcard(folder.Path(), "*.asc").names.size(), 1u);
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
}

// A file whose folder may not be changed cannot be deleted: DeleteFile says so and the file
// stays; once the folder may be changed again, it goes.
TEST(FileServices, DeleteFileSaysWhenTheFileStays)
{
    test::TempFolder folder;
    const std::string path = folder.Write("locked/ro.asc", "x");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const auto deleted = test::RunWithoutWriteAccess(folder / "locked",
                                                     [&path] { return DeleteFile(path) ? 1 : 0; });
    if (!deleted)
        GTEST_SKIP() << "no child process without write access to the folder";
    EXPECT_EQ(*deleted, 0);
    EXPECT_EQ(test::ReadBytes(path), "x");
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
}

TEST(FileServices, MissingFolderListsNothing)
{
    test::TempFolder folder;
    EXPECT_FALSE(ListFolderFiles(folder / "missing").has_value());
    const auto listing = ListFilesWildcard(folder / "missing", "*.asc");
    EXPECT_TRUE(listing.names.empty());
}

TEST(FileServices, FindFileIgnoringCasePrefersTheExactName)
{
    test::TempFolder folder;
    folder.Write("GERMAN.INI", "");
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "German.ini"), folder / "GERMAN.INI");
    folder.Write("German.ini", "");
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "German.ini"), folder / "German.ini");
    EXPECT_FALSE(FindFileIgnoringCase(folder.Path(), "French.ini").has_value());
    EXPECT_FALSE(FindFileIgnoringCase(folder / "missing", "French.ini").has_value());
}

TEST(FileServices, ExistenceTests)
{
    test::TempFolder folder;
    const std::string file = folder.Write("a.asc", "");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_TRUE(FolderExists(folder.Path()));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FileExists(folder / "missing"));
    EXPECT_FALSE(FolderExists(""));
}

TEST(FileServices, RenameMovesTheFileAndRefusesAMissingOne)
{
    test::TempFolder folder;
    folder.Write("A12.asc", "data");
    EXPECT_TRUE(RenameFile(folder / "A12.asc", folder / "B07.asc"));
    EXPECT_EQ(test::ReadBytes(folder / "B07.asc"), "data");
    EXPECT_FALSE(FileExists(folder / "A12.asc"));
    EXPECT_FALSE(RenameFile(folder / "A12.asc", folder / "C.asc"));
}

// A folder is made only where nothing is: never in place of a file, never through a dangling
// link (which would make a folder wherever the link points).
TEST(FileServices, CreateFolderMakesAFolderOnlyWhereNothingIs)
{
    namespace fs = std::filesystem;
    test::TempFolder folder;
    folder.MakeFolder("there");
    folder.Write("file", "x");
    fs::create_symlink(folder / "elsewhere", folder / "dangling");
    struct Row
    {
        const char* name;
        bool folderAfter;
    };
    for (const Row& row : {Row{"missing", true}, Row{"there", true}, Row{"file", false},
                           Row{"dangling", false}, Row{"no/parent", false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CreateFolder(folder / row.name), row.folderAfter);
        EXPECT_EQ(fs::is_directory(folder / row.name), row.folderAfter);
    }
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    EXPECT_EQ(test::ReadBytes(folder / "file"), "x");
}

TEST(FileServices, JoinPathUsesOneSeparator)
{
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
}

} // namespace
} // namespace rq
