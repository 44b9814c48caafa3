// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileServices.h"

#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace rq {
namespace {

// Exercises the file helpers on real files, in a temporary folder that each test touching the disk
// makes for itself. Most tests check two things: what the helper returned and what is on disk
// afterwards, so a call that reports failure must also have left the files as they were. Failures
// are compared by kind, and where it matters by subject, detail or errno. Sorted takes its own
// copy of a listing and orders it, because a folder gives its names in no fixed order.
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
    // The pattern has to cover the whole name, so "x.asc.bak" does not match. ".hidden.asc" and
    // the folder "sub.asc" do match it and are left out for what they are.
    EXPECT_EQ(Sorted(listing.names), (std::vector<std::string>{"A12.asc", "b7.ASC"}));
}

TEST(FileServices, ReadOnlyFilesAreListedAndDeleted)
{
    test::TempFolder folder;
    const std::string path = folder.Write("ro.asc", "x");
    // On POSIX systems deleting a file needs write permission on its folder, not on the file, so a
    // read-only file can still go.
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
    // The check runs in a child process, so its outcome comes back as a number instead of through
    // EXPECT: 0 for the right failure, 1 if the file was deleted, 2 for a failure with other
    // contents.
    const auto deleted = test::RunWithoutWriteAccess(folder / "locked", [&path] {
        const Status removed = DeleteFile(path);
        if (removed)
            return 1;
        // Said of the file, with the system's why.
        const Failure& f = removed.Error();
        return f.kind == FailureKind::NotRemoved && f.subject == path && f.osError == EACCES ? 0
                                                                                             : 2;
    });
    // An empty result means the check could not be run at all, which says nothing about
    // DeleteFile, so the test is skipped.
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
    const auto missing = ListFolderFiles(folder / "missing");
    EXPECT_TRUE(missing.Is(FailureKind::Missing));
    EXPECT_EQ(missing.Message(),
              "cannot find " + (folder / "missing") + ": No such file or directory");
    // A file where the folder should be can be read, but not as a folder.
    const std::string file = folder.Write("file", "x");
    EXPECT_TRUE(ListFolderFilesAndLinks(file).Is(FailureKind::NotRead));
    EXPECT_TRUE(FileSize(folder / "missing").Is(FailureKind::Missing));
    // The file holds one byte, so the fallback 0 cannot be mistaken for its size.
    EXPECT_EQ(FileSize(file).ValueOr(0), 1u);
    const auto listing = ListFilesWildcard(folder / "missing", "*.asc");
    // The wildcard listing is no Result: a missing folder shows here as an empty list of names.
    EXPECT_TRUE(listing.names.empty());
}

TEST(FileServices, FindFileIgnoringCasePrefersTheExactName)
{
    test::TempFolder folder;
    folder.Write("GERMAN.INI", "");
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "German.ini"), folder / "GERMAN.INI");
    // On a case-sensitive file system this adds a second file beside GERMAN.INI. Both now match
    // when case is ignored, and the exact spelling has to win.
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
    // An empty path counts as no folder, not as the current one.
    EXPECT_FALSE(FolderExists(""));
}

TEST(FileServices, RenameMovesTheFileAndRefusesAMissingOne)
{
    test::TempFolder folder;
    folder.Write("A12.asc", "data");
    EXPECT_TRUE(RenameFile(folder / "A12.asc", folder / "B07.asc"));
    EXPECT_EQ(test::ReadBytes(folder / "B07.asc"), "data");
    EXPECT_FALSE(FileExists(folder / "A12.asc"));
    // The first rename took A12.asc away, so the source is what is missing here.
    EXPECT_TRUE(RenameFile(folder / "A12.asc", folder / "C.asc").Is(FailureKind::Missing));
    // The system's refusal is named with both paths.
    const Status refused = RenameFile(folder / "B07.asc", folder / "no/C.asc");
    // The source exists this time and only the target's folder is absent, so the kind is
    // NotRenamed although the system's text is the usual one for a missing file.
    EXPECT_TRUE(refused.Is(FailureKind::NotRenamed));
    EXPECT_EQ(refused.Message(), "cannot rename " + (folder / "B07.asc") + " to " +
                                     (folder / "no/C.asc") + ": No such file or directory");
    EXPECT_EQ(test::ReadBytes(folder / "B07.asc"), "data");
}

// A folder is made only where nothing is: never in place of a file, never through a dangling
// link (which would make a folder wherever the link points).
TEST(FileServices, CreateFolderMakesAFolderOnlyWhereNothingIs)
{
    namespace fs = std::filesystem;
    test::TempFolder folder;
    folder.MakeFolder("there");
    folder.Write("file", "x");
    // A test that follows links finds nothing under this name, yet the link itself occupies it.
    // The later check on "elsewhere" shows that nothing was made at the link's target.
    fs::create_symlink(folder / "elsewhere", folder / "dangling");
    struct Row
    {
        const char* name;
        // Serves as both the expected status and the expected state on disk. A folder that is
        // already there counts as success, while "no/parent" fails because missing parents are not
        // made.
        bool folderAfter;
        const char* why; // the failure's detail
    };
    for (const Row& row : {Row{"missing", true, ""}, Row{"there", true, ""},
                           Row{"file", false, "File exists"}, Row{"dangling", false, "File exists"},
                           Row{"no/parent", false, "No such file or directory"}}) {
        SCOPED_TRACE(row.name);
        const Status created = CreateFolder(folder / row.name);
        EXPECT_EQ(created.Ok(), row.folderAfter);
        if (!created) {
            EXPECT_TRUE(created.Is(FailureKind::NotCreated));
            EXPECT_EQ(created.Error().subject, folder / row.name);
            EXPECT_EQ(created.Error().detail, row.why);
        }
        EXPECT_EQ(fs::is_directory(folder / row.name), row.folderAfter);
    }
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    EXPECT_EQ(test::ReadBytes(folder / "file"), "x");
}

// The safe writer takes the errno from the failure, so it must be the write's own.
TEST(FileServices, WriteAllWritesEverythingOrSaysWhyNot)
{
    test::TempFolder folder;
    const std::string path = folder.Write("out.bin", "");
    const std::string bytes(300000, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteAll(fd, bytes.data(), bytes.size()));
    ::close(fd);
    EXPECT_EQ(test::ReadBytes(path), bytes);

    // Writing through a descriptor opened for reading fails with EBADF whatever the file's
    // permissions are, so the test gives the same result for root.
    const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    const Status refused = WriteAll(readOnly, "y", 1);
    ::close(readOnly);
    ASSERT_FALSE(refused);
    // The subject is empty because WriteAll gets a descriptor and no path. The descriptor has been
    // closed by now, but the failure holds its own copy of the errno.
    EXPECT_EQ(refused.Error(),
              (Failure{FailureKind::NotWritten, {}, "Bad file descriptor", {}, EBADF}));
    EXPECT_EQ(test::ReadBytes(path), bytes);
}

TEST(FileServices, JoinPathUsesOneSeparator)
{
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    // A folder path that already ends in a slash gets no second one.
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
}

} // namespace
} // namespace rq
