#include "platform/TextFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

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

TEST(TextReader, MissingFileAndFolderFailToOpen)
{
    test::TempFolder folder;
    TextReader reader;
    EXPECT_FALSE(reader.Open(folder / "missing.txt"));
    EXPECT_FALSE(reader.Open(folder.Path()));
    std::string line;
    EXPECT_FALSE(reader.ReadLine(line));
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

} // namespace
} // namespace rq
