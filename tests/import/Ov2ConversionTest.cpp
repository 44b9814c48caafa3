// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/Ov2Conversion.h"

#include "Ov2Bytes.h"
#include "import/ImportFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <vector>

namespace rq {
namespace {

using namespace std::string_literals;
using test::CrLfLines;
using test::Ov2Bytes;
using test::ReadBytes;

// Exercises the conversion of OV2 point files to quoted, comma-separated ASCII at three levels:
// single coordinates and names, one file, and a whole folder. Input is built as bytes with
// Ov2Bytes, written to a temporary folder, converted, and the output compared byte for byte with
// CR LF lines. The fixture leaves the last output in a member, so a test reads it straight after
// its own conversion. Random input is judged by a second, separate walk over the same bytes. The
// folder tests use an observer that counts status refreshes and can ask for a cancel after a
// chosen number of them.
constexpr std::string_view kHeader2 =
    "; Generic Ascii file created by Radarquill. (Extended with DirType and Direction).";

// The rows include the ends of the range: INT_MIN / -1 is 2147483648, one more than a 32-bit int
// holds, and a zero divisor is expected to give "0.00000". -1 / 300000 is about -0.0000033, which
// rounds to zero and must then lose its minus sign.
TEST(FormatCoordinate, IsTheExactDecimalWithFiveDigitsAfterThePoint)
{
    struct Row
    {
        std::int32_t value;
        std::int32_t divisor;
        const char* text;
    };
    // clang-format off
    const Row rows[] = {
        {-7, 100000, "-0.00007"},         {0, 100000, "0.00000"},
        {7, 100000, "0.00007"},           {100000, 100000, "1.00000"},
        {-100000, 100000, "-1.00000"},    {489012, 100000, "4.89012"},
        {-12345, 100000, "-0.12345"},     {-18000000, 100000, "-180.00000"},
        {INT_MAX, 100000, "21474.83647"}, {INT_MIN, 100000, "-21474.83648"},
        {5, 2, "2.50000"},                {2, 3, "0.66667"},
        {-2, 3, "-0.66667"},              {1, -4, "-0.25000"},
        {-1, 300000, "0.00000"},          {INT_MIN, -1, "2147483648.00000"},
        {1, 0, "0.00000"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value) + " / " + std::to_string(row.divisor));
        EXPECT_EQ(FormatCoordinate(row.value, row.divisor), row.text);
    }
}

// A quotient exactly halfway between two texts of five decimals goes away from zero, on
// either side of zero; one just short of the half goes toward it, and so to "0.00000" rather
// than "-0.00000".
TEST(FormatCoordinate, AnExactHalfRoundsAwayFromZero)
{
    // -18000001 / 200000 is -90.000005, exactly half of the fifth decimal, so it becomes
    // -90.00001. 3 / 200001 is just below 0.000015 and stays at 0.00001. A divisor of 200000 puts
    // every odd value on a half, while 200001 puts these values just short of it.
    struct Row
    {
        std::int32_t value;
        std::int32_t divisor;
        const char* text;
    };
    // clang-format off
    const Row rows[] = {
        {1, 200000, "0.00001"},           {-1, 200000, "-0.00001"},
        {1, -200000, "-0.00001"},         {-1, -200000, "0.00001"},
        {3, 200000, "0.00002"},           {-3, 200000, "-0.00002"},
        {5, 1000000, "0.00001"},          {15, 1000000, "0.00002"},
        {-18000001, 200000, "-90.00001"}, {18000001, 200000, "90.00001"},
        {INT_MAX, 200000, "10737.41824"}, {-INT_MAX, 200000, "-10737.41824"},
        {1, 200001, "0.00000"},           {-1, 200001, "0.00000"},
        {3, 200001, "0.00001"},           {-3, 200001, "-0.00001"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value) + " / " + std::to_string(row.divisor));
        EXPECT_EQ(FormatCoordinate(row.value, row.divisor), row.text);
    }
}

TEST(CleanPointName, CleansInItsOrderOfSteps)
{
    struct Row
    {
        const char* name;
        // Has to be a std::string with its length: the texts end in a zero byte and one holds
        // another in the middle, where a C string would stop.
        std::string text;
        // The expected result including the surrounding double quotes.
        std::string field;
    };
    // "a, b" first turns into "a;  b" with two blanks, and collapsing runs afterwards gives "a;
    // b"; done the other way round, the double blank would stay. "a," keeps the blank of its "; "
    // because trimming comes before commas are replaced. The final byte is dropped without looking
    // at it, so "abc" with no zero byte gives "ab".
    const Row rows[] = {
        {"plain", "Dam\0"s, "\"Dam\""},
        {"zero byte only", "\0"s, "\"\""},
        {"nothing at all", "", "\"\""},
        {"last byte dropped whatever it is", "abc", "\"ab\""},
        {"blanks trimmed", "  Dam  \0"s, "\"Dam\""},
        {"comma", "a,b\0"s, "\"a; b\""},
        {"comma then blank", "a, b\0"s, "\"a; b\""},
        {"trailing comma keeps its blank", "a,\0"s, "\"a; \""},
        {"leading comma", ",a\0"s, "\"; a\""},
        {"double quotes", "say \"hi\"\0"s, "\"say 'hi'\""},
        {"runs of blanks", "a    b  c\0"s, "\"a b c\""},
        {"CR LF inside", "a\r\nb\0"s, "\"a b\""},
        {"lone CR and LF", "a\rb\nc\0"s, "\"a b c\""},
        {"line end at the end", "name\r\n\0"s, "\"name\""},
        {"type 3 extras stay", "Cam\0+31 20\0"s, "\"Cam\0+31 20\""s},
        {"other bytes pass", "\xE9t\xE9\t!\0"s, "\"\xE9t\xE9\t!\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CleanPointName(row.text), row.field);
    }
}

// Gives each test a folder of its own. Repeated conversions within one test reuse in.ov2 and
// out.asc, so `written` describes just the latest one.
class Ov2FileTest : public ::testing::Test
{
protected:
    // Converts the bytes; returns the result and leaves the target's bytes in `written`.
    bool Convert(const std::string& bytes, int sourceStructure = 2)
    {
        const std::string source = folder.Write("in.ov2", bytes);
        // The structure arrives as an int so that tests can loop over plain numbers; the default
        // of 2 goes with kHeader2 and two trailing zero fields.
        const bool ok = ConvertOv2File(source, folder / "out.asc",
                                       static_cast<SourceStructure>(sourceStructure));
        // Read even when the conversion failed, so callers look at `written` only after a
        // successful result.
        written = ReadBytes(folder / "out.asc");
        return ok;
    }
    test::TempFolder folder;
    std::string written;
};

TEST_F(Ov2FileTest, RecordKinds)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        bool ok;
        std::vector<std::string> records; // only checked when ok
    };
    // 15 bytes long: 1 for the type, 4 for the length, 8 for the coordinates and 2 for "P" with
    // its zero byte. Several rows put it after another record to show that the reader arrived
    // exactly at its first byte.
    const std::string point = Ov2Bytes().Point(2, 489012, 5237021, "P\0"s).Bytes();
    const std::string pointLine = "4.89012, 52.37021, \"P\", 0, 0";
    // A length counts the whole record, type byte and length field included. A type 0 record
    // therefore needs at least 5, and Skipper(10, ...) has 5 body bytes. A point needs at least
    // 14: 13 fixed bytes and one byte of text, so 13 fails. The bytes of 4 in a skipped body would
    // be an unknown type if read as a record, and an unknown type fails the whole file even after
    // a good point.
    const Row rows[] = {
        {"empty file", "", true, {}},
        {"only skipper and deleted records",
         Ov2Bytes().Skipper(9, "abcd").Deleted(std::string(20, 'x')).Bytes(),
         true,
         {}},
        {"simple point", point, true, {pointLine}},
        {"extended point keeps what follows its name",
         Ov2Bytes().Point(3, -7, 100000, "Cam\0+31\0"s).Bytes(),
         true,
         {"-0.00007, 1.00000, \"Cam\0+31\", 0, 0"s}},
        {"empty name",
         Ov2Bytes().Point(2, 0, 0, "\0"s).Bytes(),
         true,
         {"0.00000, 0.00000, \"\", 0, 0"}},
        // Type bytes inside the bodies would derail a reader that does not skip exactly.
        {"type 1 is always 21 bytes",
         Ov2Bytes().Deleted(std::string(20, '\x02')).Raw(point).Bytes(),
         true,
         {pointLine}},
        {"type 0 of length 5", Ov2Bytes().Skipper(5, "").Raw(point).Bytes(), true, {pointLine}},
        {"type 0 skips its body",
         Ov2Bytes().Skipper(10, "\x04\x04\x04\x04\x04").Raw(point).Bytes(),
         true,
         {pointLine}},
        {"type 0 shorter than 5", Ov2Bytes().Skipper(4, "").Raw(point).Bytes(), false, {}},
        {"type 0 negative", Ov2Bytes().Skipper(-1, "").Bytes(), false, {}},
        {"type 0 past the end", Ov2Bytes().Skipper(100, "abc").Bytes(), false, {}},
        {"type 0 cut in its length", Ov2Bytes().Byte(0).Raw("\x05\x00"s).Bytes(), false, {}},
        {"type 1 cut short", Ov2Bytes().Raw(point).Deleted("0123456789").Bytes(), false, {}},
        {"point of length 13", Ov2Bytes().PointWithLength(2, 13, 1, 1, "").Bytes(), false, {}},
        {"point of length 12",
         Ov2Bytes().PointWithLength(3, 12, 1, 1, "").Raw(point).Bytes(),
         false,
         {}},
        {"point of negative length",
         Ov2Bytes().PointWithLength(2, INT_MIN, 1, 1, "").Bytes(),
         false,
         {}},
        {"point text past the end",
         Ov2Bytes().PointWithLength(2, 100, 1, 1, "abc\0"s).Bytes(),
         false,
         {}},
        {"point of the largest length",
         Ov2Bytes().PointWithLength(2, INT_MAX, 1, 1, "a\0"s).Bytes(),
         false,
         {}},
        {"point cut in its coordinates",
         Ov2Bytes().Byte(2).Int(30).Int(1).Raw("\x01\x00"s).Bytes(),
         false,
         {}},
        {"type byte alone at the end", Ov2Bytes().Raw(point).Byte(2).Bytes(), false, {}},
        {"type 4 after a good point", Ov2Bytes().Raw(point).Byte(4).Raw(point).Bytes(), false, {}},
        {"type 255", Ov2Bytes().Byte(255).Bytes(), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Convert(row.bytes), row.ok);
        if (row.ok) {
            // Header and empty line are written even when there are no records, which is why an
            // empty file counts as converted.
            std::string expected = CrLfLines({kHeader2, ""});
            for (const auto& record : row.records)
                expected += record + "\r\n";
            EXPECT_EQ(written, expected);
        }
    }
}

// The skipper length of 21 is 5 plus four 4-byte numbers. In the type 3 text only the last zero
// byte goes; the one between "check" and ">A4@" is kept, while the double blank collapses to one.
TEST_F(Ov2FileTest, FileAsOtherToolsWriteIt)
{
    // A skipper record with its bounding box, simple and extended points, a deleted record.
    const std::string bytes =
        Ov2Bytes()
            .Skipper(21, Ov2Bytes().Int(540000).Int(5300000).Int(300000).Int(5000000).Bytes())
            .Point(2, 489012, 5237021, "Speed camera, A10 \"ring\"\0"s)
            .Deleted(std::string(20, '\0'))
            .Point(3, -12760, 5150740, "Mobile  check\0>A4@\0"s)
            .Point(2, 1000000, -3350000, "Radar 80\0"s)
            .Bytes();
    // Stops the test here on failure, as the bytes compared next mean nothing then.
    ASSERT_TRUE(Convert(bytes));
    EXPECT_EQ(written,
              CrLfLines({kHeader2, "", "4.89012, 52.37021, \"Speed camera; A10 'ring'\", 0, 0",
                         "-0.12760, 51.50740, \"Mobile check\0>A4@\", 0, 0"s,
                         "10.00000, -33.50000, \"Radar 80\", 0, 0"}));
}

// A point record longer than the name cap and its fixed part is damaged: it is reported at
// its byte offset and skipped, the records after it stay as they are, and its length is never
// allocated (a 1.5 GB record once ended the import in bad_alloc after asc/ was emptied).
TEST_F(Ov2FileTest, APointRecordPastTheNameCapIsReportedAndSkipped)
{
    // Exactly as long as the cap allows, so the third record must come out whole, while the
    // fourth, one byte longer, must be skipped.
    const std::string longest(kMaxPointNameLength, 'n');
    // 700 * 1024 is 716800 bytes, so the first record is 13 + 716800 + 1 = 716814 bytes long.
    const std::string name(700 * 1024, 'n');
    const std::string source = folder.Write("in.ov2", Ov2Bytes()
                                                          .Point(2, 1, 1, name + '\0')
                                                          .Point(2, 2, 2, "short\0"s)
                                                          .Point(3, 3, 3, longest + '\0')
                                                          .Point(3, 4, 4, longest + "n" + '\0')
                                                          .Bytes());
    // Starts at -1 so that the 0 expected below proves that the call set it.
    std::int64_t cuts = -1;
    PassReport report;
    // Skipping damaged records does not make the conversion fail; the report is where they show.
    ASSERT_TRUE(ConvertOv2File(source, folder / "out.asc", SourceStructure::DirTypeFirst, &cuts,
                               nullptr, &report));
    // A skipped record is not a shortened name, so it does not add to the cuts.
    EXPECT_EQ(cuts, 0);
    const auto entries = report.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // For OV2 input the entry's line number holds a byte offset, here that of the first record.
    EXPECT_EQ(entries[0].line, 0u);
    EXPECT_EQ(entries[0].reason,
              "record length " + std::to_string(13 + name.size() + 1) + " too large");
    // The start of the fourth record, as the sum of the three before it: the oversized one, 13 + 6
    // for "short" with its zero byte, and 13 + cap + 1 for the longest name allowed.
    EXPECT_EQ(entries[1].line, 13u + name.size() + 1u + 13u + 6u + 13u + longest.size() + 1u);
    // The fourth name is one byte over the cap, so its record is one byte over the largest length
    // accepted.
    EXPECT_EQ(entries[1].reason,
              "record length " + std::to_string(kMostPointRecordLength + 1) + " too large");
    EXPECT_EQ(ReadBytes(folder / "out.asc"),
              CrLfLines({kHeader2, "", "0.00002, 0.00002, \"short\", 0, 0",
                         "0.00003, 0.00003, \"" + longest + "\", 0, 0"}));

    // A length past the end of the file is a record cut short, however large it claims to be.
    const std::string huge = folder.Write(
        "huge.ov2", Ov2Bytes().Raw("\x02\x00\x00\x00\x60"s).Raw(std::string(8, '\0')).Bytes());
    // A fresh report, so that the two entries of the first conversion do not count here.
    PassReport hugeReport;
    EXPECT_FALSE(ConvertOv2File(huge, folder / "huge.asc", SourceStructure::DirTypeFirst, nullptr,
                                nullptr, &hugeReport));
    // The length bytes 00 00 00 60 read as 0x60000000, or 1610612736, in a file of 13 bytes.
    // Unlike an oversized record that is really there, this one leaves no next record to go on to,
    // so the file fails.
    ASSERT_EQ(hugeReport.Entries().size(), 2u);
    EXPECT_EQ(hugeReport.Entries()[1].reason, "record cut short");
}

// The cap counts the cleaned bytes: a name that cleans to exactly the cap is whole, a comma
// never loses half of its "; ", and blanks that collapse do not count.
TEST(CleanPointName, HoldsAtMostTheCapBetweenItsQuotes)
{
    const std::size_t cap = kMaxPointNameLength;
    struct Row
    {
        const char* name;
        std::string text;
        std::string field;
        // The expected return value: true when part of the cleaned name did not fit.
        bool cut;
    };
    // With cap - 1 letters before the comma, one place is left for a two-byte "; ", so the pair is
    // dropped as a whole. With cap - 2 it fits exactly and the "b" is what gets lost. Fifty blanks
    // inside a name take one place, and blanks at its end take none, so those do not count as a
    // cut.
    const Row rows[] = {
        {"exactly the cap", std::string(cap, 'a') + '\0', std::string(cap, 'a'), false},
        {"one byte more", std::string(cap + 1, 'a') + '\0', std::string(cap, 'a'), true},
        {"comma across the cap", std::string(cap - 1, 'a') + ",b" + '\0', std::string(cap - 1, 'a'),
         true},
        {"comma just inside", std::string(cap - 2, 'a') + ",b" + '\0',
         std::string(cap - 2, 'a') + "; ", true},
        {"collapsed blanks", std::string(cap - 1, 'a') + std::string(50, ' ') + "b" + '\0',
         std::string(cap - 1, 'a') + " ", true},
        {"trailing blanks trimmed first", std::string(cap, 'a') + std::string(50, ' ') + '\0',
         std::string(cap, 'a'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with text in it to show that the name is appended and what was there is kept. The
        // two quotes come on top of the cap.
        std::string out = "x";
        EXPECT_EQ(AppendCleanPointName(out, row.text), row.cut);
        EXPECT_EQ(out, "x\"" + row.field + "\"");
    }
}

// The records of OV2 bytes walked independently of the converter, the name cleaned step by
// step as the format describes it: nullopt where the file must fail.
std::optional<std::vector<std::string>> WalkOv2(std::string_view bytes)
{
    // Reads four bytes from the highest down, so the first byte ends up lowest. Returns false and
    // leaves the value alone when fewer than four bytes remain.
    const auto readInt = [&bytes](std::size_t at, std::int64_t& value) {
        if (at + 4 > bytes.size())
            return false;
        std::uint32_t bits = 0;
        for (int k = 3; k >= 0; --k)
            bits = bits << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        // Going through 32 bits keeps the sign: four bytes of FF become -1, not 4294967295.
        value = static_cast<std::int32_t>(bits);
        return true;
    };
    // Works on whole numbers only, with the divisor fixed at 100000, so there is nothing to round.
    // The 64-bit type lets the smallest 32-bit value be negated.
    const auto coordinate = [](std::int64_t value) {
        const std::int64_t magnitude = value < 0 ? -value : value;
        std::string fraction = std::to_string(magnitude % 100000);
        // Pads the fraction to five digits: -7 has the magnitude 7, whose fraction "7" becomes
        // "00007", giving "-0.00007".
        fraction.insert(0, 5 - fraction.size(), '0');
        return (value < 0 ? "-" : "") + std::to_string(magnitude / 100000) + "." + fraction;
    };
    // Does one plain pass for each step and ignores the length cap, which the caller deals with by
    // record length.
    const auto clean = [](std::string text) {
        for (char& c : text) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        // The guard matters because pop_back on an empty string is undefined.
        if (!text.empty())
            text.pop_back();
        // When the text is nothing but blanks the search finds no position, and the whole text is
        // erased.
        text.erase(0, text.find_first_not_of(' ') == std::string::npos
                          ? text.size()
                          : text.find_first_not_of(' '));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        std::string out;
        for (char c : text) {
            if (c == ',')
                out += "; ";
            else
                out += c == '"' ? '\'' : c;
        }
        // Each round replaces two blanks by one and so shortens the text by a byte, until no pair
        // is left. This also merges the blank of a "; " with one that followed the comma.
        for (std::size_t pair; (pair = out.find("  ")) != std::string::npos;)
            out.replace(pair, 2, " ");
        return "\"" + out + "\"";
    };
    std::vector<std::string> records;
    // Has no step of its own: each branch either returns or moves `at` on by at least 5 bytes, so
    // the walk always ends.
    for (std::size_t at = 0; at < bytes.size();) {
        const auto type = static_cast<unsigned char>(bytes[at]);
        std::int64_t length = 0, x = 0, y = 0;
        if (type == 0) {
            // The order of the tests counts: the length must have been read and be at least 5
            // before it is converted to an unsigned size, where a negative number would turn huge.
            if (!readInt(at + 1, length) || length < 5 ||
                at + static_cast<std::size_t>(length) > bytes.size())
                return std::nullopt;
            at += static_cast<std::size_t>(length);
        } else if (type == 1) {
            // This type carries no length; 21 is the type byte and 20 bytes of content.
            if (at + 21 > bytes.size())
                return std::nullopt;
            at += 21;
        } else if (type == 2 || type == 3) {
            // Exactly 13 fails as well, since a point must have at least one byte of text.
            if (!readInt(at + 1, length) || !readInt(at + 5, x) || !readInt(at + 9, y) ||
                length <= 13 || at + static_cast<std::size_t>(length) > bytes.size())
                return std::nullopt;
            // Still includes the closing zero byte, which `clean` drops.
            const std::string text(bytes.substr(at + 13, static_cast<std::size_t>(length) - 13));
            // A point longer than 4110 bytes, the 13 fixed ones plus 4096 of name plus a zero
            // byte, gives no record but is still stepped over, so it does not fail the file.
            if (length <= 13 + 4096 + 1)
                records.push_back(coordinate(x) + ", " + coordinate(y) + ", " + clean(text) +
                                  ", 0, 0");
            at += static_cast<std::size_t>(length);
        } else {
            // Without a known type there is no telling where the next record starts, so the
            // records gathered so far are given up too.
            return std::nullopt;
        }
    }
    return records;
}

// The fixed seed gives the same bytes on every run, so a failing round can be repeated by its
// number.
TEST_F(Ov2FileTest, ArbitraryBytesNeverReadPastTheData)
{
    // Mostly point and skipper records with random lengths; run under the sanitizers this
    // catches any read or allocation driven by a length from the file. Whether the file
    // converts, and the records it gives, come from the walk above.
    std::mt19937 random(4);
    int converted = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // From 0 to 5 pieces; a round with none is an empty file, which converts to the header
        // alone.
        const int records = static_cast<int>(random() % 6);
        for (int r = 0; r < records; ++r) {
            // Types 0 to 4, so that one in five on average is a type the format does not know.
            bytes += static_cast<char>(random() % 5);
            // Adds 0 to 39 bytes whatever the type needs, so lengths and real sizes often
            // disagree. About two bytes in three are below 32, which makes small numbers and
            // further type bytes more frequent than evenly spread bytes would.
            for (int i = static_cast<int>(random() % 40); i > 0; --i)
                bytes += static_cast<char>(random() % 3 ? random() % 32 : random());
        }
        SCOPED_TRACE(round);
        const bool ok = Convert(bytes);
        const auto walked = WalkOv2(bytes);
        // Converter and walk must agree on failure as well. Stopping here on a mismatch also
        // guarantees that `walked` holds a value when it is read below.
        ASSERT_EQ(ok, walked.has_value());
        if (ok) {
            ++converted;
            std::string expected = std::string(kHeader2) + "\r\n\r\n";
            for (const auto& record : *walked)
                expected += record + "\r\n";
            EXPECT_EQ(written, expected);
        }
    }
    // Enough of the rounds convert for the comparison to mean something.
    EXPECT_GE(converted, 30);
}

// Structures 0 and 1 share the short header and end each record after the name. Structures 2 and 3
// add two fields, both written as 0, so the order of the two names in the header is what sets them
// apart.
TEST_F(Ov2FileTest, LayoutFollowsSourceStructure)
{
    const std::string bytes = Ov2Bytes().Point(2, 100, -200, "a\0"s).Bytes();
    for (int structure : {0, 1}) {
        ASSERT_TRUE(Convert(bytes, structure));
        EXPECT_EQ(written, CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                                      "0.00100, -0.00200, \"a\""}));
    }
    ASSERT_TRUE(Convert(bytes, 3));
    EXPECT_EQ(written, CrLfLines({"; Generic Ascii file created by Radarquill. (Extended with "
                                  "Direction and DirType).",
                                  "", "0.00100, -0.00200, \"a\", 0, 0"}));
}

// Covers both ends: a source that does not exist, then a readable empty source whose target lies
// in a folder that does not exist.
TEST_F(Ov2FileTest, MissingSourceFails)
{
    EXPECT_FALSE(
        ConvertOv2File(folder / "none.ov2", folder / "out.asc", SourceStructure::DirTypeFirst));
    EXPECT_FALSE(ConvertOv2File(folder.Write("a.ov2", ""), folder / "no/such/out.asc",
                                SourceStructure::DirTypeFirst));
}

// Counts Refresh updates, which the folder conversion sends once for each file it handles, and
// bases its answer to a cancel request on that count.
class CountingObserver : public NullImportObserver
{
public:
    bool CancelRequested() override
    {
        // The first test is needed because the count is always greater than -1, so without it the
        // default would cancel at once.
        return cancelAfterRefreshes >= 0 && refreshes >= cancelAfterRefreshes;
    }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        if (mode == ImportStatusMode::Refresh)
            ++refreshes;
    }
    int refreshes = 0;
    // A negative value means that no cancel is ever requested.
    int cancelAfterRefreshes = -1;
};

// One bad file makes the result false but does not keep the others from being converted.
TEST(ConvertOv2Files, ConvertsEveryOv2FileAndDeletesFailedTargets)
{
    test::TempFolder data;
    const std::string good = Ov2Bytes().Point(2, 1, 2, "x\0"s).Bytes();
    data.Write("import/ov2/a.ov2", good);
    data.Write("import/ov2/B.OV2", good);
    data.Write("import/ov2/bad.ov2", Ov2Bytes().Raw(good).Byte(9).Bytes());
    data.Write("import/ov2/c.ov2.bak", good);
    data.Write("import/ov2/notes.txt", good);
    // Placed where bad.ov2 would write, so its absence at the end shows that a failure leaves no
    // older output behind to pass for a fresh one.
    data.Write("asc/bad.asc", "an older file of that name");

    // A cut name in a file that fails is not counted, one in a file that converts is.
    data.Write(
        "import/ov2/long.ov2",
        Ov2Bytes().Point(2, 1, 2, std::string(kMaxPointNameLength - 2, 'n') + ",b" + '\0').Bytes());
    // The good point comes first, so its name is cut before the unknown type 9 fails the file;
    // that cut must then be left out of the total.
    data.Write("import/ov2/longbad.ov2",
               Ov2Bytes()
                   .Point(2, 1, 2, std::string(kMaxPointNameLength - 2, 'n') + ",b" + '\0')
                   .Byte(9)
                   .Bytes());

    CountingObserver observer;
    std::int32_t failed = -1;
    std::int64_t cuts = -1;
    EXPECT_FALSE(ConvertOv2Files(data / "import/ov2", data / "asc", SourceStructure::DirTypeFirst,
                                 observer, &failed, &cuts));
    // These are bad.ov2 and longbad.ov2.
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(cuts, 1);
    // Two plain files, one bad, one long and one long and bad: failed files refresh the status
    // too, while the .bak and .txt files do not.
    EXPECT_EQ(observer.refreshes, 5);
    EXPECT_EQ(ReadBytes(data / "asc/a.asc"),
              CrLfLines({kHeader2, "", "0.00001, 0.00002, \"x\", 0, 0"}));
    // The extension is matched ignoring case, but the target keeps the case of the source's name.
    EXPECT_EQ(ReadBytes(data / "asc/B.asc"), ReadBytes(data / "asc/a.asc"));
    // ReadBytes gives the text "<missing>" for a file that is not there.
    EXPECT_EQ(ReadBytes(data / "asc/bad.asc"), "<missing>");
    EXPECT_EQ(ReadBytes(data / "asc/c.ov2.asc"), "<missing>");
    EXPECT_EQ(ReadBytes(data / "asc/notes.asc"), "<missing>");
}

// Before the mend a.OV2 and a.ov2 both wrote a.asc, the last one winning, and .x.ov2 became
// a hidden .x.asc that the catalogue never lists.
TEST(ConvertOv2Files, NamesCollidingIgnoringCaseGetTargetsOfTheirOwnAndHiddenFilesArePassedOver)
{
    test::TempFolder data;
    // Needs a file system that keeps a.OV2 and a.ov2 apart. Each point has its own name and
    // coordinates, so the outputs show which source went where.
    data.Write("import/ov2/a.OV2", Ov2Bytes().Point(2, 1, 2, "upper\0"s).Bytes());
    data.Write("import/ov2/a.ov2", Ov2Bytes().Point(2, 3, 4, "lower\0"s).Bytes());
    data.Write("import/ov2/A_2.ov2", Ov2Bytes().Point(2, 5, 6, "third\0"s).Bytes());
    data.Write("import/ov2/.x.ov2", Ov2Bytes().Point(2, 7, 8, "hidden\0"s).Bytes());
    data.MakeFolder("asc");
    CountingObserver observer;
    PassReport report;
    // Writing under another name is reported but is not a failure.
    EXPECT_TRUE(ConvertOv2Files(data / "import/ov2", data / "asc", SourceStructure::Basic, observer,
                                nullptr, nullptr, &report));
    // Name order ignoring case, ties by bytes: a.OV2, a.ov2, A_2.ov2.
    EXPECT_EQ(ReadBytes(data / "asc/a.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                         "0.00001, 0.00002, \"upper\""}));
    EXPECT_EQ(ReadBytes(data / "asc/a_2.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                         "0.00003, 0.00004, \"lower\""}));
    // A_2.asc would differ only in case from the a_2.asc just given to a.ov2, so a suffix is added
    // to the full name A_2. Names handed out during the run count as taken, not just those of the
    // sources.
    EXPECT_EQ(ReadBytes(data / "asc/A_2_2.asc"),
              CrLfLines({"; Generic Ascii file created by Radarquill.", "",
                         "0.00005, 0.00006, \"third\""}));
    EXPECT_EQ(ReadBytes(data / "asc/.x.asc"), "<missing>");
    // The count passes over the hidden file as the conversion does, so the two agree on the number
    // of files.
    EXPECT_EQ(CountFolderFiles(data / "import/ov2", ".ov2"), 3);
    ASSERT_EQ(report.Entries().size(), 2u);
    EXPECT_EQ(report.Entries()[0].file, data / "import/ov2/a.ov2");
    EXPECT_EQ(report.Entries()[0].reason, "name taken ignoring case, written as a_2.asc");
    EXPECT_EQ(report.Entries()[1].reason, "name taken ignoring case, written as A_2_2.asc");
}

TEST(ConvertOv2File, ReportsWhyAndWhereAFileFails)
{
    test::TempFolder folder;
    const std::string good = Ov2Bytes().Point(2, 1, 2, "x\0"s).Bytes();
    // The good record is 13 + 2 = 15 bytes, so a record placed behind it starts at offset 15.
    const std::uint64_t next = good.size();
    struct Row
    {
        const char* name;
        std::string bytes;
        // Where the failing record begins, not the byte at which reading had to stop.
        std::uint64_t offset;
        const char* reason;
    };
    // The first 10 bytes of a point end after one byte of its second coordinate. The deleted
    // record has 4 of its 21 bytes.
    const Row rows[] = {
        {"unknown record type", good + Ov2Bytes().Byte(9).Bytes(), next, "record type 9"},
        {"point length too small", good + Ov2Bytes().PointWithLength(2, 13, 1, 2, "").Bytes(), next,
         "record length 13 too small"},
        {"skipper length too small", Ov2Bytes().Byte(0).Int(4).Bytes(), 0,
         "record length 4 too small"},
        {"point cut short", good + good.substr(0, 10), next, "record cut short"},
        {"deleted record cut short", good + Ov2Bytes().Byte(1).Bytes() + "abc", next,
         "record cut short"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = folder.Write("in.ov2", row.bytes);
        // Made anew for each row, so that exactly one entry can be expected.
        PassReport report;
        EXPECT_FALSE(ConvertOv2File(source, folder / "out.asc", SourceStructure::DirTypeFirst,
                                    nullptr, nullptr, &report));
        ASSERT_EQ(report.Entries().size(), 1u);
        EXPECT_EQ(report.Entries()[0].file, source);
        EXPECT_EQ(report.Entries()[0].line, row.offset);
        EXPECT_EQ(report.Entries()[0].reason, row.reason);
    }
    PassReport report;
    EXPECT_FALSE(ConvertOv2File(folder / "none.ov2", folder / "out.asc",
                                SourceStructure::DirTypeFirst, nullptr, nullptr, &report));
    ASSERT_EQ(report.Entries().size(), 1u);
    EXPECT_EQ(report.Entries()[0].reason, "file not readable");
}

TEST(ConvertOv2Files, CancelIsSeenBetweenFiles)
{
    test::TempFolder data;
    for (const char* name : {"import/ov2/1.ov2", "import/ov2/2.ov2", "import/ov2/3.ov2"})
        data.Write(name, Ov2Bytes().Point(2, 1, 2, "x\0"s).Bytes());
    data.MakeFolder("asc");
    CountingObserver observer;
    // The first file's refresh brings the count to 1, so the next time the converter asks, the
    // answer is yes.
    observer.cancelAfterRefreshes = 1;
    // A cancelled run still returns true; it is not counted as a failure. The file already
    // converted stays, and the second is not begun.
    EXPECT_TRUE(ConvertOv2Files(data / "import/ov2", data / "asc", SourceStructure::DirTypeFirst,
                                observer));
    EXPECT_NE(ReadBytes(data / "asc/1.asc"), "<missing>");
    EXPECT_EQ(ReadBytes(data / "asc/2.asc"), "<missing>");
}

// First the target folder is missing although there is a file to convert, then the target exists
// and the source folder does not. Both return true.
TEST(ConvertOv2Files, MissingFolderConvertsNothingAndSucceeds)
{
    test::TempFolder data;
    data.Write("import/ov2/a.ov2", "");
    CountingObserver observer;
    EXPECT_TRUE(ConvertOv2Files(data / "import/ov2", data / "asc", SourceStructure::DirTypeFirst,
                                observer));
    data.MakeFolder("asc");
    EXPECT_TRUE(ConvertOv2Files(data / "import/none", data / "asc", SourceStructure::DirTypeFirst,
                                observer));
    // The observer served both calls, so zero shows that neither of them got as far as handling a
    // file.
    EXPECT_EQ(observer.refreshes, 0);
}

} // namespace
} // namespace rq
