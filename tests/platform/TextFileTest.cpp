// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFile.h"
#include "platform/DeferredClose.h"

#include "support/PrivateDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace rq {
namespace {

std::vector<std::string> ReadAllLines(const std::string& path)
{
    TextReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    EXPECT_FALSE(reader.Failed());
    return lines;
}

TEST(TextReader, LineEndsOfEveryKind)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"lone CR stays in the line", "a\rb\r\n", {"a\rb"}},
        {"bytes above 127 untouched", "\xe9t\xe9\r\n", {"\xe9t\xe9"}},
        {"byte-order mark at the start passed over",
         "\xEF\xBB\xBF"
         "a\r\nb\r\n",
         {"a", "b"}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"byte-order mark elsewhere kept",
         "a\r\n\xEF\xBB\xBF"
         "b\r\n",
         {"a", "\xEF\xBB\xBF"
               "b"}},
        {"part of a mark kept",
         "\xEF\xBB"
         "a\r\n",
         {"\xEF\xBB"
          "a"}},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAllLines(folder.Write("f.txt", c.bytes)), c.lines);
    }
}

TEST(TextReader, LinesLongerThanTheBufferComeBackWhole)
{
    test::TempFolder folder;
    const std::string longLine(1'000'000, 'x');
    const auto lines = ReadAllLines(folder.Write("long.txt", "a\r\n" + longLine + "\r\nb"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "b");
}

TEST(TextReader, MissingFileFolderAndFifoFailToOpen)
{
    test::TempFolder folder;
    TextReader reader;
    // Each says the file and why; the system's number is kept only where the system spoke.
    const auto expectNotRead = [&reader](const std::string& path, const char* why, int error) {
        SCOPED_TRACE(path);
        const Status status = reader.ReadStatus();
        ASSERT_TRUE(status.Is(FailureKind::NotRead));
        EXPECT_EQ(status.Error().subject, path);
        EXPECT_EQ(status.Error().detail, why);
        EXPECT_EQ(status.Error().osError, error);
    };
    EXPECT_FALSE(reader.Open(folder / "missing.txt"));
    expectNotRead(folder / "missing.txt", "No such file or directory", ENOENT);
    EXPECT_FALSE(reader.Open(folder.Path()));
    expectNotRead(folder.Path(), "it is a folder", 0);
    // A FIFO, which nothing writes to, is refused at once instead of holding the reader.
    const std::string fifo = folder / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(reader.Open(fifo));
    expectNotRead(fifo, "it is not a regular file", 0);
    std::string line;
    EXPECT_FALSE(reader.ReadLine(line));
    // Opening a readable file clears the failure.
    EXPECT_TRUE(reader.Open(folder.Write("a.txt", "a\r\n")));
    EXPECT_TRUE(reader.ReadStatus());
}

// A whole file that cannot be had says which kind of failure and why, naming the file; a
// caller tells a missing file from an unreadable one by the kind alone.
TEST(ReadWholeFile, FailsByKindNamingTheFileAndWhy)
{
    test::TempFolder folder;
    const std::string fifo = folder / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    folder.MakeFolder("folder");
    const std::string large = folder.Write("large.txt", std::string(1025, 'x'));
    struct Case
    {
        std::string path;
        FailureKind kind;
        std::string detail;
    };
    const Case cases[] = {
        {folder / "missing.txt", FailureKind::Missing, "No such file or directory"},
        {folder / "folder", FailureKind::NotRead, "it is a folder"},
        {fifo, FailureKind::NotRead, "it is not a regular file"},
        {large, FailureKind::NotRead, "it is larger than 1 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Result<std::string> read = ReadWholeFile(c.path, 1024);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error().kind, c.kind);
        EXPECT_EQ(read.Error().subject, c.path);
        EXPECT_EQ(read.Error().detail, c.detail);
    }
    const Result<std::string> whole = ReadWholeFile(large, 1025);
    ASSERT_TRUE(whole) << whole.Message();
    EXPECT_EQ(whole->size(), 1025u);
}

TEST(TextWriter, EveryLineEndsInCrLfAndAppendWritesAfterTheLastByte)
{
    test::TempFolder folder;
    const std::string path = folder / "out.txt";
    TextWriter writer;
    ASSERT_TRUE(writer.Create(path));
    writer.WriteLine("one");
    writer.WriteLine("");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadBytes(path), "one\r\n\r\n");

    ASSERT_TRUE(writer.OpenForAppend(path));
    writer.WriteLine("two");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadBytes(path), "one\r\n\r\ntwo\r\n");
}

TEST(TextWriter, AppendNeverCreatesAFile)
{
    test::TempFolder folder;
    TextWriter writer;
    EXPECT_FALSE(writer.OpenForAppend(folder / "missing.txt"));
    EXPECT_EQ(test::ReadBytes(folder / "missing.txt"), "<missing>");
}

TEST(TextWriter, CreateInAMissingFolderFails)
{
    test::TempFolder folder;
    TextWriter writer;
    EXPECT_FALSE(writer.Create(folder / "no/such/folder.txt"));
    EXPECT_FALSE(writer.Close());
}

// The files this process has open, to see that a writer gives its file back.
std::size_t OpenFileCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Both ways of writing must put exactly the same bytes in the file, whatever falls on a
// buffer's edge.
class TextWriterWrites : public testing::TestWithParam<TextWriter::Writes>
{
protected:
    // Pieces of varied length that add up to total bytes, one of them longer than a buffer
    // when total allows, written in turn through Write, WriteLine and BeginWrite.
    static std::string WritePieces(TextWriter& writer, std::size_t total, unsigned seed)
    {
        std::string expected;
        std::size_t step = 0;
        while (expected.size() < total) {
            seed = seed * 1103515245u + 12345u;
            std::size_t size = (seed >> 16) % 300;
            if (step == 3 && total > 2 * TextWriter::kBufferSize)
                size = TextWriter::kBufferSize + 17;
            size = std::min(size, total - expected.size());
            std::string piece(size, static_cast<char>('a' + step % 26));
            switch (step++ % 3) {
            case 0:
                writer.Write(piece);
                break;
            case 1:
                if (size < 2) {
                    writer.Write(piece);
                    break;
                }
                piece.resize(size - 2);
                writer.WriteLine(piece);
                piece += "\r\n";
                break;
            default: {
                char* out = writer.BeginWrite(size + 64); // more room than is used
                std::memcpy(out, piece.data(), size);
                writer.EndWrite(out + size);
            }
            }
            expected += piece;
        }
        return expected;
    }
};

TEST_P(TextWriterWrites, BytesAreExactAroundBufferEdges)
{
    test::TempFolder folder;
    const std::string path = folder / "out.txt";
    constexpr std::size_t kBuffer = TextWriter::kBufferSize;
    const std::size_t totals[] = {0,           1,           kBuffer - 1,    kBuffer,
                                  kBuffer + 1, 2 * kBuffer, 5 * kBuffer + 3};
    for (const std::size_t total : totals) {
        SCOPED_TRACE(total);
        TextWriter writer(GetParam());
        ASSERT_TRUE(writer.Create(path));
        const std::string expected = WritePieces(writer, total, static_cast<unsigned>(total));
        ASSERT_TRUE(writer.Close());
        EXPECT_FALSE(writer.Failed());
        ASSERT_EQ(test::ReadBytes(path), expected);

        // Appended after the last byte, again across several buffers.
        ASSERT_TRUE(writer.OpenForAppend(path));
        const std::string more = WritePieces(writer, 3 * kBuffer + 1, 7);
        ASSERT_TRUE(writer.Close());
        ASSERT_EQ(test::ReadBytes(path), expected + more);
    }
}

TEST_P(TextWriterWrites, AFailedWriteFailsTheClose)
{
    // A full device of the test's own: the system's /dev/full is never a test's to write.
    test::TempFolder folder;
    const std::string full = folder / "full";
    if (!test::MakePrivateFull(full))
        GTEST_SKIP() << "a private full device needs root";
    for (const std::size_t total : {std::size_t{10}, 4 * TextWriter::kBufferSize}) {
        SCOPED_TRACE(total);
        TextWriter writer(GetParam());
        ASSERT_TRUE(writer.Create(full));
        WritePieces(writer, total, 1);
        EXPECT_FALSE(writer.Complete());
        EXPECT_FALSE(writer.Close());
        EXPECT_TRUE(writer.Failed());
    }
    // Destroyed without Close on a failing file: the writer still ends (no hang, no crash)
    // and gives its file back.
    const std::size_t openBefore = OpenFileCount();
    {
        TextWriter writer(GetParam());
        ASSERT_TRUE(writer.Create(full));
        WritePieces(writer, 4 * TextWriter::kBufferSize, 2);
    }
    EXPECT_EQ(OpenFileCount(), openBefore);
}

// Complete writes every byte so far, background writes included, and puts nothing in place:
// the target keeps its old bytes until Close, and writing may go on after it.
TEST_P(TextWriterWrites, CompleteWritesEverythingButLeavesTheTarget)
{
    test::TempFolder folder;
    const std::string path = folder / "out.txt";
    folder.Write("out.txt", "old\r\n");
    TextWriter writer(GetParam());
    ASSERT_TRUE(writer.Create(path));
    std::string expected = WritePieces(writer, 3 * TextWriter::kBufferSize + 1, 5);
    ASSERT_TRUE(writer.Complete());
    EXPECT_EQ(test::ReadBytes(path), "old\r\n");
    struct stat info = {};
    ASSERT_EQ(::fstat(writer.Descriptor(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), expected.size());
    expected += WritePieces(writer, TextWriter::kBufferSize + 3, 6);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadBytes(path), expected);
}

// Destroyed without Close, however much it has written (part of it by a background write
// still under way): the target is as it was, a new one absent, a replaced or appended one
// with its old bytes; no temporary file stays beside it, and the file is closed.
TEST_P(TextWriterWrites, DestroyedWithoutCloseLeavesTheTargetAsItWas)
{
    enum class Open { CreateNew, CreateOverOld, Append };
    const std::size_t openBefore = OpenFileCount();
    for (const Open open : {Open::CreateNew, Open::CreateOverOld, Open::Append}) {
        for (const std::size_t total : {std::size_t{10}, 4 * TextWriter::kBufferSize + 5}) {
            SCOPED_TRACE(testing::Message() << "open " << static_cast<int>(open) << ", " << total);
            test::TempFolder folder;
            const std::string path = folder / "out.txt";
            const std::string old = "X,Y,TYPE,SPEED,DirType,Direction\r\n";
            if (open != Open::CreateNew)
                folder.Write("out.txt", old);
            {
                TextWriter writer(GetParam());
                ASSERT_TRUE(open == Open::Append ? writer.OpenForAppend(path)
                                                 : writer.Create(path));
                WritePieces(writer, total, 3);
            }
            // The temporary file's descriptor is closed on the closing thread.
            WaitForDeferredCloses();
            EXPECT_EQ(OpenFileCount(), openBefore);
            EXPECT_EQ(test::ReadBytes(path), open == Open::CreateNew ? "<missing>" : old);
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, open == Open::CreateNew ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"out.txt"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, TextWriterWrites,
                         testing::Values(TextWriter::Writes::Direct,
                                         TextWriter::Writes::Background),
                         [](const auto& info) {
                             return info.param == TextWriter::Writes::Direct ? "Direct"
                                                                             : "Background";
                         });

} // namespace
} // namespace rq
