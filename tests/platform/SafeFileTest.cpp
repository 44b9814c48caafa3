// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

// What another program appends while an append runs is neither overwritten nor cut off.
TEST(SafeFile, AnAppendKeepsWhatAnotherProgramAppendsMeanwhile)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "completed" : "abandoned");
        test::TempFolder folder;
        const std::string target = folder.Write("t.txt", kOld);
        TextWriter writer;
        ASSERT_TRUE(writer.OpenForAppend(target));
        writer.Write(Records('1'));
        AppendAsAnotherProgram(target, "FOREIGN 1\r\n");
        writer.Write(Records('2'));
        AppendAsAnotherProgram(target, "FOREIGN 2\r\n");
        if (commit) {
            ASSERT_TRUE(writer.Close());
            const std::string bytes = ReadBytes(target);
            EXPECT_EQ(bytes.substr(0, std::strlen(kOld)), kOld);
            EXPECT_NE(bytes.find("FOREIGN 1\r\n"), std::string::npos);
            EXPECT_NE(bytes.find("FOREIGN 2\r\n"), std::string::npos);
            EXPECT_EQ(bytes.size(), std::strlen(kOld) + 2 * Records('1').size() + 22);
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
    EXPECT_FALSE(second.OpenForAppend(target));
    EXPECT_TRUE(second.Busy());
    SafeFile replacing;
    EXPECT_EQ(replacing.LockExistingTarget(target), SafeFile::Opened::Busy);
    appending.Abandon();
    EXPECT_TRUE(second.OpenForAppend(target));
    EXPECT_FALSE(second.Busy());
}

// A pass killed outright (here a child that ends without any cleanup) leaves its journal; the
// next append names the leftover and cuts it off.
TEST(SafeFile, TheNextAppendUndoesAKilledAppend)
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
        writer.WriteLine("the records above reach the file when this one needs room");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(ReadBytes(target).size(), std::strlen(kOld));
    ASSERT_TRUE(fs::exists(SafeFile::JournalPathFor(target)));
    // Killed while it wrote its journal, an append leaves the journal's temporary file.
    folder.Write("..t.txt.journal.4194305.1a.partial", "Radarquill append journal");

    TextWriter next;
    ASSERT_TRUE(next.OpenForAppend(target));
    EXPECT_NE(next.Leftover().find("were removed"), std::string::npos) << next.Leftover();
    next.WriteLine("2.0,51.0,1,50,0,0");
    ASSERT_TRUE(next.Close());
    EXPECT_EQ(ReadBytes(target), std::string(kOld) + "2.0,51.0,1,50,0,0\r\n");
    EXPECT_TRUE(OtherNames(folder.Path(), {"t.txt"}).empty());
}

TEST(SafeFile, OnlyTemporaryFilesOfProcessesThatAreGoneAreRemoved)
{
    test::TempFolder folder;
    const std::string target = folder / "t.txt";
    // Above the largest process id Linux gives out: no such process.
    const std::string gone = ".t.txt.4194305.1a.partial";
    const std::string mine = ".t.txt." + std::to_string(::getpid()) + ".1a.partial";
    const std::vector<std::string> others = {".u.txt.4194305.1a.partial", ".t.txt.partial",
                                             ".t.txt.abc.1a.partial", "t.txt.4194305.1a.partial"};
    folder.Write(gone, "x");
    folder.Write(mine, "x");
    for (const auto& name : others)
        folder.Write(name, "x");
    EXPECT_EQ(SafeFile::RemoveStaleTemporaries(target), 1);
    EXPECT_FALSE(fs::exists(folder / gone));
    EXPECT_TRUE(fs::exists(folder / mine));
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST(SafeFile, ACreatedFileKeepsThePermissionsOfTheOneItReplaces)
{
    test::TempFolder folder;
    const std::string target = folder.Write("t.txt", kOld);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(WriteWholeFile(target, "new"));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(target), "new");
}

} // namespace
} // namespace rq
