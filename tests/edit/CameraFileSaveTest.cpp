// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/CameraFileDocument.h"

#include "platform/ITrash.h"
#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rq {
namespace {

using test::ReadBytes;
using test::TempFolder;

const std::string kFile = "; Generic Ascii file created by Radarquill.\r\n"
                          "\r\n"
                          "4.500000, 52.000000, \"a\"\n"
                          "# kept\r\n"
                          "5.000000, 53.000000, \"b\"";

// Takes files into a folder of its own, as the desktop trash would, or refuses them all.
class FolderTrash : public ITrash
{
public:
    FolderTrash(std::string folder, bool refuse) : m_folder(std::move(folder)), m_refuse(refuse)
    {
        fs::create_directories(m_folder);
    }
    Status MoveToTrash(const std::string& path) override
    {
        // Counted before the refusal, so the tests can tell a trash that was asked and said no
        // from one that was never asked.
        ++offered;
        if (m_refuse)
            return Failure{FailureKind::NotTaken, path, "refused"};
        std::error_code ec;
        // On POSIX a rename replaces a file of the same name, so after two saves of one path this
        // folder holds only the later of the old versions. It needs both places on one file
        // system, which holds inside a single TempFolder.
        fs::rename(path, m_folder + "/" + fs::path(path).filename().string(), ec);
        if (ec)
            return Failure{FailureKind::NotMoved, path, ec.message()};
        return {};
    }
    int offered = 0;

private:
    std::string m_folder;
    bool m_refuse;
};

// Counts the entries directly in the folder, subfolders included but not what is in them. A trash
// folder kept there adds one, however many files it took.
std::size_t FilesIn(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(CameraFileSave, WritesTheEditsAndSendsTheOldVersionToTheTrash)
{
    TempFolder folder;
    const std::string path = folder.Write("asc/Fixed_Camera_050.asc", kFile);
    CameraFileDocument doc;
    ASSERT_TRUE(doc.Read(path));
    ASSERT_TRUE(doc.Apply(LineEdit::Delete(3)));
    // The trash lies beside the asc folder, not in it, so the count of files there shows only what
    // the save itself left behind.
    FolderTrash trash(folder / "trash", false);
    const SaveOutcome saved = doc.Save(path, &trash);
    EXPECT_EQ(saved.kind, SaveOutcome::Kind::Saved);
    EXPECT_TRUE(saved.trashed);
    EXPECT_EQ(ReadBytes(path), "; Generic Ascii file created by Radarquill.\r\n\r\n# kept\r\n"
                               "5.000000, 53.000000, \"b\"");
    EXPECT_EQ(ReadBytes(folder / "trash/Fixed_Camera_050.asc"), kFile);
    // Nothing but the file itself is left in its folder: no temporary, no journal.
    EXPECT_EQ(FilesIn(folder / "asc"), 1u);
    EXPECT_FALSE(doc.Modified());

    // The lines keep their identities over a save; a second save sees its own file.
    ASSERT_TRUE(doc.Apply(LineEdit::Change(5, "6.000000, 54.000000, \"c\"")));
    // The first save put a new file on the disk. The document has to remember that one as its own,
    // or this save would report ChangedOnDisk.
    EXPECT_EQ(doc.Save(path, &trash).kind, SaveOutcome::Kind::Saved);
    EXPECT_EQ(ReadBytes(path), "; Generic Ascii file created by Radarquill.\r\n\r\n# kept\r\n"
                               "6.000000, 54.000000, \"c\"");
    EXPECT_EQ(trash.offered, 2);
}

TEST(CameraFileSave, AnUnmodifiedDocumentWritesNothing)
{
    TempFolder folder;
    const std::string path = folder.Write("a.asc", kFile);
    CameraFileDocument doc;
    ASSERT_TRUE(doc.Read(path));
    ASSERT_TRUE(doc.Apply(LineEdit::Change(3, "x")));
    // The second change restores the text that was read, so two edits add up to no difference and
    // the save has nothing to write.
    ASSERT_TRUE(doc.Apply(LineEdit::Change(3, "4.500000, 52.000000, \"a\"")));
    FolderTrash trash(folder / "trash", false);
    // The word struct is needed, as stat is also the name of the function called below.
    struct stat before
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_EQ(doc.Save(path, &trash).kind, SaveOutcome::Kind::Unchanged);
    EXPECT_EQ(trash.offered, 0);
    // The same file, not a rewritten one.
    struct stat after
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A file written anew and renamed into place would have another inode even with equal bytes,
    // so comparing the bytes alone would not show a rewrite.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadBytes(path), kFile);
}

// Each row changes the file between Read and Save. What counts is whether its content is still
// what was read, not whether its time is.
TEST(CameraFileSave, AFileChangedOnDiskIsNotOverwritten)
{
    struct Row
    {
        const char* label;
        // What another program does to the file between reading and saving.
        void (*meanwhile)(const std::string& path);
        SaveOutcome::Kind outcome;
        std::size_t entriesLeft; // in the folder: the file (unless removed) and the trash
    };
    const Row rows[] = {
        {"OtherBytes",
         [](const std::string& path) {
             std::FILE* f = std::fopen(path.c_str(), "ab");
             std::fputs("\r\n7.0, 50.0, \"x\"", f);
             std::fclose(f);
         },
         SaveOutcome::Kind::ChangedOnDisk, 2},
        {"SameSizeOtherBytesAndAnotherTime",
         [](const std::string& path) {
             // Opened for update, the file keeps its length: the three bytes "#!X" replace "; G"
             // at its start. A check of the size alone would miss it.
             std::FILE* f = std::fopen(path.c_str(), "r+b");
             std::fputs("#!X", f);
             std::fclose(f);
             // Sets the time to 1000 seconds after the epoch, so it surely differs from the one
             // read, even when both writes fall within one tick of the file system's clock.
             struct timeval times[2] = {{1000, 0}, {1000, 0}};
             ::utimes(path.c_str(), times);
         },
         SaveOutcome::Kind::ChangedOnDisk, 2},
        {"Removed", [](const std::string& path) { fs::remove(path); },
         SaveOutcome::Kind::ChangedOnDisk, 1},
        // Only touched, or written back as it was: no change, the save goes ahead.
        {"OnlyTouched",
         [](const std::string& path) {
             struct timeval times[2] = {{1000, 0}, {1000, 0}};
             ::utimes(path.c_str(), times);
         },
         SaveOutcome::Kind::Saved, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder folder;
        const std::string path = folder.Write("a.asc", kFile);
        CameraFileDocument doc;
        ASSERT_TRUE(doc.Read(path));
        ASSERT_TRUE(doc.Apply(LineEdit::Delete(4)));
        row.meanwhile(path);
        const std::string onDisk = ReadBytes(path);
        FolderTrash trash(folder / "trash", false);
        // Asked before the save, which must come to the same verdict; afterwards the file may be
        // the document's own new one.
        EXPECT_EQ(doc.ChangedOnDisk(path), row.outcome == SaveOutcome::Kind::ChangedOnDisk);
        EXPECT_EQ(doc.Save(path, &trash).kind, row.outcome);
        if (row.outcome == SaveOutcome::Kind::ChangedOnDisk) {
            // The other program's version stays, is not sent to the trash, and the document keeps
            // its edits as unsaved, so neither side's work is lost.
            EXPECT_EQ(ReadBytes(path), onDisk);
            EXPECT_EQ(trash.offered, 0);
            EXPECT_TRUE(doc.Modified());
        } else {
            EXPECT_EQ(ReadBytes(path).find("# kept"), std::string::npos);
        }
        // Two entries are the file and the trash folder. A removed file leaves one, which shows
        // that the save did not create it again, and a forgotten temporary would make one too
        // many.
        EXPECT_EQ(FilesIn(folder.Path()), row.entriesLeft);
    }
}

TEST(CameraFileSave, ANewFileIsCreatedUnlessSomeoneCreatedItMeanwhile)
{
    TempFolder folder;
    const std::string path = folder / "RedSpeed_Camera_050.asc";
    CameraFileDocument doc = CameraFileDocument::NewCameraFile(SourceStructure::Basic);
    // A new file holds the header and an empty line, so IdAt(1) is that empty line and the camera
    // comes behind it as the third.
    ASSERT_TRUE(doc.Apply(LineEdit::Insert(doc.NewLineId(), doc.IdAt(1), "4.0, 52.0, \"n\"")));
    FolderTrash trash(folder / "trash", false);
    SaveOutcome saved = doc.Save(path, &trash);
    EXPECT_EQ(saved.kind, SaveOutcome::Kind::Saved);
    // There was no old version to put away, so the trash is not even asked.
    EXPECT_FALSE(saved.trashed);
    EXPECT_EQ(trash.offered, 0);
    EXPECT_EQ(ReadBytes(path),
              "; Generic Ascii file created by Radarquill.\r\n\r\n4.0, 52.0, \"n\"\r\n");

    // This document also starts out expecting no file at the path, but the first one has created
    // it by now. Saving has to stop there rather than replace the camera just written.
    CameraFileDocument second = CameraFileDocument::NewCameraFile(SourceStructure::Basic);
    EXPECT_EQ(second.Save(path, &trash).kind, SaveOutcome::Kind::ChangedOnDisk);
    EXPECT_EQ(ReadBytes(path),
              "; Generic Ascii file created by Radarquill.\r\n\r\n4.0, 52.0, \"n\"\r\n");
}

TEST(CameraFileSave, ATrashThatRefusesDoesNotStopTheSave)
{
    TempFolder folder;
    const std::string path = folder.Write("a.asc", kFile);
    CameraFileDocument doc;
    ASSERT_TRUE(doc.Read(path));
    ASSERT_TRUE(doc.Apply(LineEdit::Delete(4)));
    FolderTrash trash(folder / "trash", true);
    const SaveOutcome saved = doc.Save(path, &trash);
    EXPECT_EQ(saved.kind, SaveOutcome::Kind::Saved);
    // The outcome is Saved all the same; this flag alone tells the caller that the old version did
    // not reach the trash.
    EXPECT_FALSE(saved.trashed);
    EXPECT_EQ(trash.offered, 1);
    EXPECT_EQ(ReadBytes(path).find("# kept"), std::string::npos);
}

TEST(CameraFileSave, AFolderThatCannotBeWrittenFailsAndKeepsTheFile)
{
    TempFolder folder;
    const std::string path = folder.Write("ro/a.asc", kFile);
    CameraFileDocument doc;
    ASSERT_TRUE(doc.Read(path));
    ASSERT_TRUE(doc.Apply(LineEdit::Delete(4)));
    FolderTrash trash(folder / "trash", false);
    // The callback hands back a single int, so two results are packed into it: the kind times ten
    // plus the number of offers. WriteFailed with one offer would come out one higher than the
    // value expected below.
    const std::optional<int> kind = test::RunWithoutWriteAccess(folder / "ro", [&] {
        const SaveOutcome saved = doc.Save(path, &trash);
        return static_cast<int>(saved.kind) * 10 + trash.offered;
    });
    ASSERT_TRUE(kind.has_value());
    // The last digit is 0, so the old file was not offered to the trash: it must not leave its
    // place before the new version could be written.
    EXPECT_EQ(*kind, static_cast<int>(SaveOutcome::Kind::WriteFailed) * 10);
    EXPECT_EQ(ReadBytes(path), kFile);
    EXPECT_EQ(FilesIn(folder / "ro"), 1u);
}

TEST(CameraFileSave, ReadRefusesWhatIsNoCameraFile)
{
    TempFolder folder;
    folder.MakeFolder("folder.asc");
    // Opening a fifo to read normally waits until a writer comes, so Read has to learn what the
    // path is without hanging on it.
    ASSERT_EQ(::mkfifo((folder / "fifo.asc").c_str(), 0600), 0);
    // Larger than an edit may be, without a byte on the disk.
    const std::string large = folder.Write("large.asc", "");
    // One byte past the limit, the smallest size that has to be refused.
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(CameraFileDocument::kMaxFileSize + 1)),
              0);
    struct Row
    {
        const char* label;
        Failure failure;
    };
    const Row rows[] = {
        {"Missing",
         {FailureKind::Missing, folder / "none.asc", "No such file or directory", {}, ENOENT}},
        {"Folder", {FailureKind::NotRead, folder / "folder.asc", "not an ordinary file"}},
        {"Fifo", {FailureKind::NotRead, folder / "fifo.asc", "not an ordinary file"}},
        {"TooLarge", {FailureKind::NotRead, large, "too large to edit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CameraFileDocument doc;
        // The failure's subject is also the path to read, so a row needs no separate field for it.
        const Status read = doc.Read(row.failure.subject);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error(), row.failure);
        // A failed read must not leave part of a file behind, which a later save could write out
        // as if it were the whole.
        EXPECT_EQ(doc.LineCount(), 0u);
    }
}

} // namespace
} // namespace rq
