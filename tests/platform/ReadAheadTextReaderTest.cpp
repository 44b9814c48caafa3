// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadAheadTextReader.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// The lines of the blocks, split as ReadLine splits them.
std::vector<std::string> LinesOfBlocks(ReadAheadTextReader& reader)
{
    std::vector<std::string> lines;
    std::string_view block;
    while (reader.ReadBlock(block)) {
        EXPECT_FALSE(block.empty());
        // The padding after the view is readable.
        volatile char padding = block.data()[block.size() + TextReader::kReadPadding - 1];
        (void)padding;
        while (!block.empty()) {
            const std::size_t nl = block.find('\n');
            std::string_view line = block.substr(0, nl);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.emplace_back(line);
            block.remove_prefix(nl == std::string_view::npos ? block.size() : nl + 1);
        }
    }
    EXPECT_FALSE(reader.Failed());
    return lines;
}

TEST(ReadAheadTextReader, GivesTheLinesOfTextReaderAcrossChunkEdges)
{
    test::TempFolder folder;
    // Files of random lines, some longer than a chunk, of sizes around the chunk sizes, with
    // either line end and with or without a line end after the last line.
    std::vector<std::string> paths;
    unsigned seed = 12345;
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const std::size_t sizes[] = {0,
                                 1,
                                 2,
                                 100,
                                 192 * 1024 - 1,
                                 192 * 1024,
                                 192 * 1024 + 1,
                                 256 * 1024,
                                 256 * 1024 + 1,
                                 700 * 1024,
                                 3 * 1024 * 1024};
    for (std::size_t i = 0; i < std::size(sizes) * 2; ++i) {
        std::string bytes;
        const std::size_t size = sizes[i % std::size(sizes)];
        const bool crlf = i % 2 == 0;
        while (bytes.size() < size) {
            const unsigned kind = next(100);
            const std::size_t length = kind == 0   ? 70 * 1024 + next(300 * 1024)
                                       : kind == 1 ? 1024 * 1024 + next(1024)
                                                   : next(120);
            bytes.append(length, static_cast<char>('a' + next(26)));
            bytes += crlf ? "\r\n" : "\n";
        }
        bytes.resize(size);
        if (i >= std::size(sizes) && !bytes.empty())
            bytes.back() = 'z'; // no line end after the last line
        if (i % 3 == 1 && bytes.size() >= 3)
            bytes.replace(0, 3, "\xEF\xBB\xBF"); // a byte-order mark, passed over by both
        paths.push_back(folder.Write("file" + std::to_string(i) + ".txt", bytes));
    }
    // With its thread reading ahead, and without (as the fuzz targets run it, and where the
    // system refuses a thread): the same chunks, read on the caller's thread.
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "reading ahead on a thread" : "without a thread");
        AllowHelperThreads(threads);
        ReadAheadTextReader reader(paths);
        AllowHelperThreads(true);
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(reader.OpenNext());
            EXPECT_EQ(LinesOfBlocks(reader), ReadAllLines(path));
        }
        EXPECT_FALSE(reader.OpenNext());
    }
}

TEST(ReadAheadTextReader, StopsAtAFileItCannotOpen)
{
    test::TempFolder folder;
    const std::string a = folder.Write("a.txt", std::string(600 * 1024, 'a') + "\r\nend");
    const std::string b = folder.Write("b.txt", "one\r\ntwo\r\n");
    folder.MakeFolder("folder.txt");
    const std::string fifo = folder / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        const char* name;
        std::vector<std::string> paths;
    } cases[] = {
        {"missing file", {a, folder / "missing.txt", b}},
        {"folder", {b, folder / "folder.txt", a}},
        {"FIFO, which nothing writes to", {b, fifo, a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadAheadTextReader reader(c.paths);
        ASSERT_TRUE(reader.OpenNext());
        EXPECT_EQ(LinesOfBlocks(reader), ReadAllLines(c.paths[0]));
        EXPECT_FALSE(reader.OpenNext());
        EXPECT_TRUE(reader.Failed());
        std::string_view block;
        EXPECT_FALSE(reader.ReadBlock(block));
    }
    // Files left unread or half read: the next one is still read whole, and the reader can go
    // while its thread is still reading.
    const std::string empty = folder.Write("empty.txt", "");
    ReadAheadTextReader reader({a, empty, empty, b, a});
    ASSERT_TRUE(reader.OpenNext());
    std::string_view block;
    ASSERT_TRUE(reader.ReadBlock(block));
    ASSERT_TRUE(reader.OpenNext());
    ASSERT_TRUE(reader.OpenNext());
    ASSERT_TRUE(reader.OpenNext());
    EXPECT_EQ(LinesOfBlocks(reader), (std::vector<std::string>{"one", "two"}));
    ASSERT_TRUE(reader.OpenNext());
}

TEST(ReadAheadTextReader, TakesOrRefusesLongLinesAsTextReaderDoes)
{
    test::TempFolder folder;
    for (const std::size_t length : {TextReader::kMaxLineLength, 2 * TextReader::kMaxLineLength}) {
        SCOPED_TRACE(length);
        const std::string path = folder.Write("long.txt", std::string(length, 'x') + "\r\n");
        TextReader plain(path);
        std::string_view block;
        std::size_t plainBytes = 0;
        while (plain.ReadBlock(block))
            plainBytes += block.size();
        ReadAheadTextReader reader({path});
        ASSERT_TRUE(reader.OpenNext());
        std::size_t bytes = 0;
        while (reader.ReadBlock(block))
            bytes += block.size();
        EXPECT_EQ(plain.Failed(), length > TextReader::kMaxLineLength);
        EXPECT_EQ(reader.Failed(), plain.Failed());
        EXPECT_EQ(bytes, plainBytes);
    }
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// A camera file cut, grown or rewritten while it is read fails at its end, in both readers,
// and its last line is never handed out: before, a file cut mid-line gave its cut last line
// as a record with wrong fields. The file is larger than the read-ahead's buffers, so the
// change lands where neither reader has read yet.
TEST(ChangedWhileRead, BothReadersFailAFileThatChangedAndKeepItsLastLine)
{
    const std::string line = "4.5, 52.0, \"camera\"\r\n";
    std::string bytes;
    while (bytes.size() < 4u * 1024u * 1024u)
        bytes += line;
    bytes += "7.5, 53.0, \"last\"";
    struct Row
    {
        const char* label;
        void (*change)(const std::string& path, std::size_t size);
        bool fails;
    };
    const Row rows[] = {
        {"unchanged", [](const std::string&, std::size_t) {}, false},
        {"cut mid-line",
         [](const std::string& path, std::size_t size) {
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size / 2 + 7)), 0);
         },
         true},
        {"grown",
         [](const std::string& path, std::size_t) {
             std::FILE* file = std::fopen(path.c_str(), "ab");
             ASSERT_NE(file, nullptr);
             std::fputs(", 1, 90\r\n8.5, 5", file);
             std::fclose(file);
         },
         true},
        {"rewritten in place, same size",
         [](const std::string& path, std::size_t) {
             std::FILE* file = std::fopen(path.c_str(), "r+b");
             ASSERT_NE(file, nullptr);
             std::fputs("9", file);
             std::fclose(file);
             struct stat info
             {
             };
             ASSERT_EQ(::stat(path.c_str(), &info), 0);
             const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 5, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         true},
    };
    for (const Row& row : rows) {
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.label << (ahead ? ", read ahead" : ""));
            test::TempFolder folder;
            const std::string path = folder.Write("Fixed_050.asc", bytes);
            TextReader plain;
            ReadAheadTextReader readAhead({path});
            ASSERT_TRUE(ahead ? readAhead.OpenNext() : plain.Open(path));
            const auto next = [&](std::string_view& block) {
                return ahead ? readAhead.ReadBlock(block) : plain.ReadBlock(block);
            };
            std::string_view block;
            ASSERT_TRUE(next(block));
            row.change(path, bytes.size());
            // Whole lines may come before the end is reached; a line without its end only
            // from a file that stayed as it was.
            bool unterminated = false;
            while (next(block))
                unterminated = !block.empty() && block.back() != '\n';
            EXPECT_EQ(ahead ? readAhead.Failed() : plain.Failed(), row.fails);
            EXPECT_EQ(unterminated, !row.fails);
            if (!ahead) {
                EXPECT_EQ(plain.ChangedWhileRead(), row.fails);
            }
        }
    }
}

} // namespace
} // namespace rq
