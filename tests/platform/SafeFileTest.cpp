// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeFile.h"
#include "platform/DeferredClose.h"
#include "platform/Failure.h"
#include "platform/TextFile.h"

#include "support/PrivateDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace rq {
namespace {

using test::ReadBytes;

constexpr const char* kOld = "X,Y,TYPE,SPEED,DirType,Direction\r\n1.0,50.0,1,50,0,0\r\n";

// Names in the folder other than the ones given: what a writer left behind.
std::vector<std::string> OtherNames(const std::string& folder, std::vector<std::string> known)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    return names;
}

// More than one buffer, so that the writer has written to the file before it is closed.
std::string Records(char mark, std::size_t size = 3 * TextWriter::kBufferSize)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += std::string(20, mark) + "\r\n";
    return bytes;
}

void AppendAsAnotherProgram(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(SafeFile, TwoWritersOfOneTargetGiveOneCompleteFile)
{
    test::TempFolder folder;
    const std::string target = folder.Write("t.txt", kOld);
    const std::string a = Records('a');
    const std::string b = Records('b', 2 * TextWriter::kBufferSize + 100);
    TextWriter first;
    TextWriter second;
    ASSERT_TRUE(first.Create(target));
    ASSERT_TRUE(second.Create(target));
    first.Write(a);
    second.Write(b);
    EXPECT_EQ(ReadBytes(target), kOld);
    ASSERT_TRUE(first.Close());
    EXPECT_EQ(ReadBytes(target), a);
    ASSERT_TRUE(second.Close());
    EXPECT_EQ(ReadBytes(target), b);
    EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
}

TEST(SafeFile, NoNameTheWriterCreatesIsFollowedThroughALink)
{
    struct Case
    {
        const char* name;
        const char* link; // relative to the folder
        bool append;
    };
    const std::vector<Case> cases = {
        {"the old fixed temporary name", ".t.txt.partial", false},
        {"the target itself, replaced", "t.txt", false},
        {"the journal of an append", ".t.txt.journal", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string victim = folder.Write("victim.txt", "keep me");
        const std::string target = folder / "t.txt";
        if (c.append)
            folder.Write("t.txt", kOld);
        fs::create_symlink(victim, folder / c.link);
        TextWriter writer;
        ASSERT_TRUE(c.append ? writer.OpenForAppend(target) : writer.Create(target));
        writer.Write(Records('n'));
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(ReadBytes(victim), "keep me");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(ReadBytes(target), (c.append ? std::string(kOld) : std::string()) + Records('n'));
    }
}

TEST(SafeFile, AnAppendNeverGoesThroughALinkNorIntoAFifo)
{
    test::TempFolder folder;
    const std::string victim = folder.Write("victim.txt", kOld);
    fs::create_symlink(victim, folder / "link.txt");
    const std::string fifo = folder / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder / "link.txt", fifo}) {
        SCOPED_TRACE(path);
        TextWriter writer;
        EXPECT_FALSE(writer.OpenForAppend(path));
    }
    EXPECT_EQ(ReadBytes(victim), kOld);
}

// What another program appends while an append runs is kept: after the new records when the
// append completes, alone when it is abandoned, whatever came between the writer's own writes.
TEST(SafeFile, AnAppendKeepsWhatAnotherProgramAppendsMeanwhile)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "completed" : "abandoned");
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        TextWriter writer(TextWriter::Writes::Direct);
        ASSERT_TRUE(writer.OpenForAppend(target));
        writer.Write(Records('1'));
        AppendAsAnotherProgram(target, "FOREIGN 1\r\n");
        writer.Write(Records('2'));
        AppendAsAnotherProgram(target, "FOREIGN 2\r\n");
        if (commit) {
            ASSERT_TRUE(writer.Close());
            EXPECT_EQ(ReadBytes(target), std::string(kOld) + Records('1') + Records('2') +
                                             "FOREIGN 1\r\nFOREIGN 2\r\n");
        } else {
            writer.Abandon();
            EXPECT_EQ(ReadBytes(target), std::string(kOld) + "FOREIGN 1\r\nFOREIGN 2\r\n");
        }
        EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
    }
}

TEST(SafeFile, ASecondWriterOfAnAppendTargetIsToldItIsBusy)
{
    test::TempFolder folder;
    const std::string target = folder.Write("t.txt", kOld);
    TextWriter appending;
    ASSERT_TRUE(appending.OpenForAppend(target));
    TextWriter second;
    const Status refused = second.OpenForAppend(target);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error(), (Failure{FailureKind::Busy, target}));
    SafeFile replacing;
    EXPECT_TRUE(replacing.LockExistingTarget(target).Is(FailureKind::Busy));
    appending.Abandon();
    EXPECT_TRUE(second.OpenForAppend(target));
}

// A pass killed outright (here a child that ends without any cleanup) after writing records
// leaves the target as it was; the next append removes the killed one's temporary file.
TEST(SafeFile, AKilledAppendLeavesTheTargetAsItWas)
{
    test::TempFolder folder;
    const std::string target = folder.Write("t.txt", kOld);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TextWriter writer(TextWriter::Writes::Direct);
        if (!writer.OpenForAppend(target))
            ::_exit(2);
        writer.Write(Records('k'));
        writer.WriteLine("the records above reach the disk when this one needs room");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(target), kOld);
    ASSERT_EQ(OtherNames(folder.Path(), {"t.txt"}).size(), 1u);

    TextWriter next;
    ASSERT_TRUE(next.OpenForAppend(target));
    EXPECT_EQ(next.Leftover(), "");
    next.WriteLine("2.0,51.0,1,50,0,0");
    ASSERT_TRUE(next.Close());
    EXPECT_EQ(ReadBytes(target), std::string(kOld) + "2.0,51.0,1,50,0,0\r\n");
    EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
}

// Older versions undid a killed append by the length in a journal beside the target. Such a
// journal, forged by another user or gone stale while the inode number was used again, must
// never cut the file: the target stays as it was, and the journal goes only when it is the
// user's own file.
TEST(SafeFile, AJournalOfAnOlderVersionIsNeverActedOn)
{
    struct Case
    {
        const char* name;
        bool ownFile;
        bool folder;
        bool rootOnly;
    };
    const std::vector<Case> cases = {
        {"the user's own journal naming this file", true, false, false},
        {"another user's journal naming this file", false, false, true},
        {"a folder at the journal's name", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::geteuid() != 0)
            continue;
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        const std::string journal = SafeFile::JournalPathFor(target);
        struct stat info
        {
        };
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        if (c.folder) {
            folder.MakeFolder(".t.txt.journal");
        } else {
            folder.Write(".t.txt.journal", "Radarquill append journal\r\nlength=0\r\ndevice=" +
                                               std::to_string(info.st_dev) + "\r\ninode=" +
                                               std::to_string(info.st_ino) + "\r\npid=4194305\r\n");
            if (!c.ownFile) {
                ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
            }
        }
        TextWriter writer;
        ASSERT_TRUE(writer.OpenForAppend(target));
        EXPECT_NE(writer.Leftover().find(journal), std::string::npos) << writer.Leftover();
        EXPECT_EQ(ReadBytes(target), kOld);
        writer.WriteLine("2.0,51.0,1,50,0,0");
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(ReadBytes(target), std::string(kOld) + "2.0,51.0,1,50,0,0\r\n");
        EXPECT_EQ(fs::exists(fs::symlink_status(journal)), !c.ownFile);
    }
}

TEST(SafeFile, OnlyOwnTemporaryFilesOfProcessesThatAreGoneAreRemoved)
{
    test::TempFolder folder;
    const std::string target = folder / "t.txt";
    // Above the largest process id Linux gives out: no such process.
    const std::string gone = ".t.txt.4194305.1a.partial";
    const std::string mine = ".t.txt." + std::to_string(::getpid()) + ".1a.partial";
    std::vector<std::string> others = {".u.txt.4194305.1a.partial", ".t.txt.partial",
                                       ".t.txt.abc.1a.partial", "t.txt.4194305.1a.partial"};
    folder.Write(gone, "x");
    folder.Write(mine, "x");
    for (const auto& name : others)
        folder.Write(name, "x");
    if (::geteuid() == 0) {
        // Another user's file of that name in a shared folder is theirs to remove.
        const std::string theirs = ".t.txt.4194305.2b.partial";
        ASSERT_EQ(::chown(folder.Write(theirs, "x").c_str(), 65534, 65534), 0);
        others.push_back(theirs);
    }
    EXPECT_EQ(SafeFile::RemoveStaleTemporaries(target), 1);
    EXPECT_FALSE(fs::exists(folder / gone));
    EXPECT_TRUE(fs::exists(folder / mine));
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// The next temporary name is known (a seam for this test): someone else's file planted there
// is neither truncated nor taken, for a new file and for an append.
TEST(SafeFile, AFileAtTheNextTemporaryNameIsNeverTruncated)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        const std::string planted = SafeFile::NextTemporaryName(target);
        folder.Write(planted, "someone else's bytes");
        TextWriter writer;
        ASSERT_TRUE(append ? writer.OpenForAppend(target) : writer.Create(target));
        writer.WriteLine("2.0,51.0,1,50,0,0");
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(ReadBytes(folder / planted), "someone else's bytes");
        EXPECT_EQ(ReadBytes(target),
                  (append ? std::string(kOld) : std::string()) + "2.0,51.0,1,50,0,0\r\n");
        EXPECT_EQ(OtherNames(folder.Path(), {"t.txt"}), std::vector<std::string>{planted});
    }
}

// The new file keeps the mode of the one it replaces, and as root its owner too; an append
// gives the file a new inode, as an editor's save does.
TEST(SafeFile, ANewFileKeepsTheModeAndOwnerOfTheOneItReplaces)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        }
        struct stat before
        {
        };
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        TextWriter writer;
        ASSERT_TRUE(append ? writer.OpenForAppend(target) : writer.Create(target));
        writer.WriteLine("new");
        ASSERT_TRUE(writer.Close());
        struct stat info
        {
        };
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_NE(info.st_ino, before.st_ino);
        if (root) {
            EXPECT_EQ(info.st_uid, 65534u);
            EXPECT_EQ(info.st_gid, 65534u);
        }
        EXPECT_EQ(ReadBytes(target), (append ? std::string(kOld) : std::string()) + "new\r\n");
    }
}

// Whatever stands at the target that is not a file: a FIFO or socket (also behind a link)
// and a folder are refused at once, never waited for, and stay what they were.
TEST(SafeFile, ATargetThatIsNoFileIsRefusedAtOnce)
{
    test::TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, folder / "link-to-fifo");
    const std::string socketPath = folder / "socket";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    folder.MakeFolder("folder");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fifo, "it is a FIFO"},
        {folder / "link-to-fifo", "it is a FIFO"},
        {socketPath, "it is a socket"},
        {folder / "folder", "it is a folder"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        for (const bool append : {false, true}) {
            SafeFile file;
            const Status opened = append ? file.OpenForAppend(path) : file.CreateReplacing(path);
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.Error().kind, FailureKind::NotOpened);
            EXPECT_EQ(opened.Error().subject, path);
            if (!append) {
                EXPECT_EQ(opened.Error().detail, reason);
            }
            EXPECT_FALSE(file.Commit());
        }
    }
    ::close(listening);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_TRUE(OtherNames(folder.Path(), {"fifo", "link-to-fifo", "socket", "folder"}).empty());
}

// A character device (as /dev/null or /dev/full, here private ones) is written in place and
// stays a device; the full one's refusal is a failure that names the reason.
TEST(SafeFile, ACharacterDeviceIsWrittenInPlace)
{
    test::TempFolder folder;
    const std::string null = folder / "null";
    const std::string full = folder / "full";
    if (!test::MakePrivateNull(null) || !test::MakePrivateFull(full))
        GTEST_SKIP() << "private device nodes need root";
    fs::create_symlink(null, folder / "stdout");
    for (const std::string& path : {null, folder / "stdout"}) {
        SCOPED_TRACE(path);
        const Status written = WriteWholeFile(path, Records('d'));
        EXPECT_TRUE(written) << written.Message();
    }
    const Status written = WriteWholeFile(full, Records('d'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().detail, "No space left on device");
    EXPECT_EQ(written.Error().osError, ENOSPC);
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_TRUE(fs::is_symlink(folder / "stdout"));
    EXPECT_TRUE(OtherNames(folder.Path(), {"null", "full", "stdout"}).empty());
}

// A write that fails part way (here the file size limit, as a full disk would) fails the
// close, leaves the old file and removes the temporary one, for a new file and an append.
TEST(SafeFile, AFailedWriteLeavesTheOldFile)
{
    struct sigaction ignore
    {
    };
    struct sigaction previous
    {
    };
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        TextWriter writer;
        ASSERT_TRUE(append ? writer.OpenForAppend(target) : writer.Create(target));
        rlimit small = before;
        small.rlim_cur = 2 * TextWriter::kBufferSize;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        writer.Write(Records('f', 4 * TextWriter::kBufferSize));
        const Status closed = writer.Close();
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
        ASSERT_FALSE(closed);
        EXPECT_EQ(closed.Error(),
                  (Failure{FailureKind::NotWritten, target, "File too large", {}, EFBIG}));
        EXPECT_EQ(ReadBytes(target), kOld);
        EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
}

// The target's folder swapped for a link to another folder while the file is written: the
// new file lands in the folder that was named when it was opened, and nothing, temporary or
// not, appears in the other folder.
TEST(SafeFile, AFolderSwappedForALinkMeanwhileGetsNoTemporaryFile)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        test::TempFolder folder;
        const std::string target = folder.Write("out/t.txt", kOld);
        folder.MakeFolder("elsewhere");
        TextWriter writer;
        ASSERT_TRUE(append ? writer.OpenForAppend(target) : writer.Create(target));
        writer.Write(Records('s'));
        fs::rename(folder / "out", folder / "moved");
        fs::create_directory_symlink(folder / "elsewhere", folder / "out");
        ASSERT_TRUE(writer.Close());
        EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
        EXPECT_EQ(OtherNames(folder / "moved", {}), std::vector<std::string>{"t.txt"});
        EXPECT_EQ(ReadBytes(folder / "moved/t.txt"),
                  (append ? std::string(kOld) : std::string()) + Records('s'));
    }
}

// The last chance before the rename says no (a stop asked for at the last moment): the target
// is as it was.
TEST(SafeFile, NoAtTheLastChanceLeavesTheTargetAsItWas)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        SafeFile file;
        ASSERT_TRUE(append ? file.OpenForAppend(target) : file.CreateReplacing(target));
        ASSERT_TRUE(file.Write("new\r\n", 5));
        int asked = 0;
        EXPECT_TRUE(file.Commit([&asked] { return ++asked < 0; }).Is(FailureKind::Stopped));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ReadBytes(target), kOld);
        EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
    }
}

// Abandoned, a file loses its name at once, before its descriptor is closed (the last close
// of a large file waits for the disk, and is left to a thread of its own); the descriptor is
// closed all the same, at once where helper threads are not allowed.
TEST(SafeFile, AnAbandonedFileLosesItsNameAtOnceAndItsDescriptorSoonAfter)
{
    const auto open = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    for (const bool threads : {true, false}) {
        for (const bool append : {false, true}) {
            SCOPED_TRACE(std::string(threads ? "closing thread" : "no helper threads") +
                         (append ? ", append" : ", replace"));
            AllowHelperThreads(threads);
            test::TempFolder folder;
            const std::string target = folder.Write("t.txt", kOld);
            SafeFile file;
            ASSERT_TRUE(append ? file.OpenForAppend(target) : file.CreateReplacing(target));
            const std::string records = Records('a');
            ASSERT_TRUE(file.Write(records.data(), records.size()));
            const int fd = file.Descriptor();
            file.Abandon();
            EXPECT_EQ(ReadBytes(target), kOld);
            EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
            if (!threads) {
                EXPECT_FALSE(open(fd));
            }
            WaitForDeferredCloses();
            EXPECT_FALSE(open(fd));
            // Nothing is left holding the target: another append takes it at once.
            SafeFile next;
            EXPECT_TRUE(next.OpenForAppend(target));
        }
    }
    AllowHelperThreads(true);
}

// CreateNew never replaces: a file that appeared at the name meanwhile stays.
TEST(SafeFile, ANewFileNeverReplacesOneThatAppeared)
{
    test::TempFolder folder;
    const std::string target = folder / "t.txt";
    SafeFile file;
    ASSERT_TRUE(file.CreateNew(target));
    ASSERT_TRUE(file.Write("mine", 4));
    folder.Write("t.txt", "theirs");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadBytes(target), "theirs");
    EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
    fs::remove(target);
    ASSERT_TRUE(file.CreateNew(target));
    ASSERT_TRUE(file.Write("mine", 4));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(target), "mine");
}

} // namespace
} // namespace rq
