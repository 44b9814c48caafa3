// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadAheadTextReader.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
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
    ReadAheadTextReader reader(paths);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(reader.OpenNext());
        EXPECT_EQ(LinesOfBlocks(reader), ReadAllLines(path));
    }
    EXPECT_FALSE(reader.OpenNext());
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
