// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/CameraAsciiFormat.h"

#include "platform/TextFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <string>
#include <vector>

namespace rq {
namespace {

// Feeds camera lines to the two splitters and records to the writer, and compares what comes out
// with literal fields and bytes. Both splitters run over one table of lines, and then over random
// lines where the plain one serves as reference for the padded one. The writer tests go through a
// real file in a temporary folder, since line ends are part of the format. A last test joins the
// two halves: a record the writer has put together must split back into the same number of fields.
struct SplitCase
{
    const char* name;
    std::string line;
    std::vector<std::string> fields;
    bool wellFormed;
};

// Copies just the first count entries. Whatever the array holds past count is not part of the
// result, so comparing the whole array would test entries the splitter never promised.
std::vector<std::string> Fields(const CameraLineFields& split)
{
    return std::vector<std::string>(
        split.fields.begin(), split.fields.begin() + static_cast<std::ptrdiff_t>(split.count));
}

// clang-format off
const SplitCase kSplitCases[] = {
    {"ThreeFields", "12.34567, 51.23456, \"Main Street\"", {"12.34567", "51.23456", "\"Main Street\""}, true},
    {"BlanksAroundFields", "  4.5  ,  52.0  ,  \"n\"  ", {"4.5", "52.0", "\"n\""}, true},
    {"FiveFields", "4.5, 52.0, \"n\", 1, 90", {"4.5", "52.0", "\"n\"", "1", "90"}, true},
    {"TrailingCommaGivesEmptyField", "4.5, 52.0, \"n\",", {"4.5", "52.0", "\"n\"", ""}, true},
    {"TrailingCommaAfterPlainField", "4.5,52.0,", {"4.5", "52.0", ""}, true},
    {"EmptyLineGivesOneEmptyField", "", {""}, true},
    {"BlanksOnlyGiveOneEmptyField", "   ", {""}, true},
    {"QuotedNameKeepsCommas", "4.5, 52.0, \"Rue de la Paix, Paris\", 1, 2", {"4.5", "52.0", "\"Rue de la Paix, Paris\"", "1", "2"}, true},
    {"TextAfterClosingQuoteDropped", "4.5, 52.0, \"n\" junk here, 3", {"4.5", "52.0", "\"n\"", "3"}, true},
    {"EmptyQuotedName", "4.5, 52.0, \"\"", {"4.5", "52.0", "\"\""}, true},
    {"QuotedDirectionField", "4.5, 52.0, \"n\", \"1\", 90", {"4.5", "52.0", "\"n\"", "\"1\"", "90"}, true},
    {"MissingClosingQuote", "4.5, 52.0, \"unterminated, 1, 2", {"4.5", "52.0"}, false},
    {"QuoteInsidePlainField", "4.5, 52a\"b, \"n\"", {"4.5"}, false},
    {"QuoteInsideLongPlainField", "4.5, 123456789012\"345, \"n\"", {"4.5"}, false},
    {"TenFieldsAtMost", "1,2,3,4,5,6,7,8,9,10,11,12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, true},
    {"RestAfterTenthFieldNotExamined", "1,2,3,4,5,6,7,8,9,10,\"unterminated", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, true},
    {"LongFields", "-123.4567890123, 51.2345678901234, \"A rather long camera name, with a comma\", 12345678, 87654321",
     {"-123.4567890123", "51.2345678901234", "\"A rather long camera name, with a comma\"", "12345678", "87654321"}, true},
    {"TabsAreNotBlanks", "\t4.5\t, 52.0", {"\t4.5\t", "52.0"}, true},
    {"HighBytesPassThrough", "4.5, 52.0, \"Stra\xdf" "e \xe9t\xe9\"", {"4.5", "52.0", "\"Stra\xdf" "e \xe9t\xe9\""}, true},
};
// clang-format on

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both TEST_P bodies below run once for each row, so a new row in the table covers the plain and
// the padded splitter alike.
class SplitCameraLineTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitCameraLineTest, GivesTheFields)
{
    const SplitCase& c = GetParam();
    CameraLineFields split;
    SplitCameraLine(c.line, split);
    EXPECT_EQ(Fields(split), c.fields);
    EXPECT_EQ(split.wellFormed, c.wellFormed);
}

TEST_P(SplitCameraLineTest, PaddedSplitGivesTheSameFields)
{
    const SplitCase& c = GetParam();
    // Junk after the line, as a reader's buffer holds: it must never become part of a field.
    const std::string padded = c.line + std::string("\",\" x,,\"\"") + std::string(64, ',');
    CameraLineFields split;
    // The view ends where the line ends, but its memory goes on for 73 more bytes of quotes,
    // commas and blanks. For the empty row the view has length 0 and the junk starts at its first
    // byte; the result must still be one empty field.
    SplitPaddedCameraLine(std::string_view(padded).substr(0, c.line.size()), split);
    EXPECT_EQ(Fields(split), c.fields);
    EXPECT_EQ(split.wellFormed, c.wellFormed);
}

// The row name becomes the end of the test name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once, so rows need distinct names without blanks.
INSTANTIATE_TEST_SUITE_P(Lines, SplitCameraLineTest, testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller may keep one result object for a whole file, so each call has to reset what the call
// before left in it. After six fields the count must fall to 2.
TEST(SplitCameraLine, OneObjectServesManyLines)
{
    CameraLineFields split;
    SplitCameraLine("1,2,3,4,5,6", split);
    SplitCameraLine("7, 8", split);
    EXPECT_EQ(Fields(split), (std::vector<std::string>{"7", "8"}));
    EXPECT_TRUE(split.wellFormed);
    // This line lacks its closing quote and sets wellFormed to false. The good line after it must
    // set the flag back to true, or one bad line would spoil those that follow.
    SplitCameraLine("1, \"x", split);
    SplitCameraLine("4.5, 52.0, \"n\"", split);
    EXPECT_TRUE(split.wellFormed);
    EXPECT_EQ(split.count, 3u);
}

TEST(SplitPaddedCameraLine, AgreesWithSplitCameraLineOnRandomLines)
{
    // A fixed seed gives the same lines on each run, so a failure can be repeated. Lengths go from
    // 0 to 79, and two of the six characters are the comma and the quote, which makes odd quoting
    // frequent.
    std::mt19937 random(11);
    const std::string alphabet = " ,\"1.a";
    CameraLineFields plain;
    CameraLineFields padded;
    for (int i = 0; i < 50000; ++i) {
        std::string line(random() % 80, ' ');
        for (char& c : line)
            c = alphabet[random() % alphabet.size()];
        // Here the bytes past the end are quotes. A splitter that let them count would close an
        // open name, or find a quote inside a plain field, and so differ from the plain splitter.
        const std::string buffer = line + std::string(64, '"');
        SplitCameraLine(line, plain);
        SplitPaddedCameraLine(std::string_view(buffer).substr(0, line.size()), padded);
        SCOPED_TRACE(line);
        // ASSERT ends the test at the first difference, with the line itself in the trace, instead
        // of reporting thousands of them.
        ASSERT_EQ(Fields(padded), Fields(plain));
        ASSERT_EQ(padded.wellFormed, plain.wellFormed);
    }
}

TEST(IsCameraCommentLine, EveryCommentCharacterAfterBlanks)
{
    // Each character is tried behind three blanks, because leading blanks are skipped before the
    // first character is judged.
    for (char c : std::string("\\/:\"<>|;!#")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_TRUE(IsCameraCommentLine(std::string("   ") + c + " 4.5, 52.0, \"n\""));
    }
    // A line with nothing but blanks counts as a comment too, so callers can pass over both kinds
    // with one test.
    EXPECT_TRUE(IsCameraCommentLine(""));
    EXPECT_TRUE(IsCameraCommentLine("    "));
    EXPECT_FALSE(IsCameraCommentLine("  4.5, 52.0, \"n\""));
    // A tab is no blank here, as in the splitter. It is the first character judged, and the
    // semicolon behind it does not matter.
    EXPECT_FALSE(IsCameraCommentLine("\t; tab first is no comment"));
}

TEST(CameraAsciiWriter, HeaderAndRecordsInEachLayout)
{
    test::TempFolder folder;
    // The name carries no quotes; the writer adds them. DirType \"1\" and Direction \"90\" differ,
    // so layouts 2 and 3, which swap the two, cannot pass for each other.
    const CameraAsciiRecord record{"4.89012", "-0.12345", "Main Street", "1", "90"};
    const struct
    {
        int structure;
        std::string expected;
    } cases[] = {
        {0, test::CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                             "4.89012, -0.12345, \"Main Street\""})},
        {1, test::CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                             "4.89012, -0.12345, \"Main Street\""})},
        {2, test::CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with DirType "
                             "and Direction).",
                             "", "4.89012, -0.12345, \"Main Street\", 1, 90"})},
        {3, test::CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with "
                             "Direction and DirType).",
                             "", "4.89012, -0.12345, \"Main Street\", 90, 1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.structure);
        const std::string path = folder / ("layout" + std::to_string(c.structure) + ".asc");
        TextWriter writer;
        ASSERT_TRUE(writer.Create(path));
        const auto structure = static_cast<SourceStructure>(c.structure);
        WriteCameraAsciiHeader(writer, structure);
        WriteCameraAsciiRecord(writer, record, structure);
        // The bytes are compared only after Close has reported success, since text still in the
        // writer's buffer would be missing from the file.
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(test::ReadBytes(path), c.expected);
    }
}

TEST(CameraAsciiWriter, WrittenRecordsSplitBackIntoTheirFields)
{
    std::string line;
    // An empty name is written as a pair of quotes, not left out. The line therefore keeps its
    // five fields, and the two directions stay in fourth and fifth place.
    AppendCameraAsciiRecord(line, {"4.5", "52.0", "", "0", "0"}, SourceStructure::DirTypeFirst);
    CameraLineFields split;
    SplitCameraLine(line, split);
    EXPECT_EQ(Fields(split), (std::vector<std::string>{"4.5", "52.0", "\"\"", "0", "0"}));
}

} // namespace
} // namespace rq
