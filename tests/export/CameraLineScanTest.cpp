// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CameraLineScan.h"

#include "export/CameraLineRules.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace rq {
namespace {

using LineScan = const char* (*)(const char*, const char*, ScannedCameraLine&);

// Every line scan the processor can run: the SSE2 one, and the AVX2 one where it may be used.
std::vector<LineScan> LineScans()
{
    std::vector<LineScan> scans{&ScanCameraLine};
#if defined(RQ_WIDE_LINE_SCAN)
    if (WideLineScanAvailable())
        scans.push_back(&ScanCameraLineWide);
#endif
    return scans;
}

// The camera lines of `text` as `scan` sees them, next to what the general rules give.
void ExpectScanAgreesWithTheRules(const std::string& text, LineScan scan, char padding)
{
    // The reader's buffer: the text, then padding whose bytes must never be taken for text.
    const std::string buffer = text + std::string(TextReader::kReadPadding, padding);
    const char* p = buffer.data();
    const char* const end = p + text.size();
    std::vector<std::string_view> lines;
    {
        // Lines as TextReader cuts them.
        std::string_view rest(text);
        while (!rest.empty()) {
            const std::size_t lf = rest.find('\n');
            std::string_view line = rest.substr(0, lf);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.push_back(line);
            rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        }
    }
    ScannedCameraLine scanned;
    CameraLineFields split;
    for (const std::string_view line : lines) {
        SCOPED_TRACE(std::string(line));
        ASSERT_LT(p, end);
        p = scan(p, end, scanned);
        const std::string_view trimmed = TrimBlanks(line);
        if (IsCameraCommentLine(line)) {
            EXPECT_EQ(scanned.shape, ScannedCameraLine::Shape::Nothing);
            continue;
        }
        ASSERT_NE(scanned.shape, ScannedCameraLine::Shape::Nothing);
        EXPECT_EQ(scanned.line, trimmed);
        if (scanned.shape != ScannedCameraLine::Shape::Common)
            continue;
        SplitCameraLine(trimmed, split);
        ASSERT_TRUE(split.wellFormed);
        ASSERT_EQ(scanned.count, split.count);
        for (std::size_t i = 0; i < split.count; ++i)
            EXPECT_EQ(scanned.fields[i], split.fields[i]) << "field " << i + 1;
        // Plain direction fields are written as they stand: no comma or CR may be in them.
        if (scanned.directionsPlain && split.count == 5) {
            for (std::size_t i = 3; i < 5; ++i)
                EXPECT_EQ(split.fields[i].find_first_of(",\r"), std::string_view::npos);
        }
        if (scanned.coordinates != ScannedCameraLine::Coordinates::Undecided) {
            EXPECT_EQ(scanned.coordinates == ScannedCameraLine::Coordinates::Valid,
                      AreCoordinatesValid(split.fields[0], split.fields[1]));
        }
    }
    EXPECT_EQ(p, end);
}

void ExpectScanAgreesWithTheRules(const std::string& text)
{
    for (const LineScan scan : LineScans()) {
        SCOPED_TRACE(scan == &ScanCameraLine ? "SSE2 scan" : "AVX2 scan");
        // Padding that looks like line ends, like digits and like separators.
        for (const char padding : {'\n', '7', ','}) {
            SCOPED_TRACE(std::string("padding ") + padding);
            ASSERT_NO_FATAL_FAILURE(ExpectScanAgreesWithTheRules(text, scan, padding));
        }
    }
}

TEST(ScanCameraLine, CommonShapesAndEverythingElse)
{
    // clang-format off
    const char* const lines[] = {
        "4.89012, 52.12345, \"Fixed Camera\", 1, 90",
        "  -0.12345 ,51.5,\"n\"  ",
        "4.5,52.0,\"a, b\" dropped,1,2",
        "4.5, 52.0, \"n\",",
        "4.5, 52.0, \"n\", 1,",
        "4.5, 52.0, \"n\", , ",
        "4.5, 52.0, \"n\", \"1\", 90",
        "4.5, 52.0, \"n\", 1, 90, 7",
        "\"n\", 4.5, 52.0",
        "; 4.5, 52.0, \"n\"",
        "",
        "     ",
        "4.5 52.0 \"n\"",
        "180.0, 90.0, \"n\"", "180.00001, 52.0, \"n\"", "4.5, 90.1, \"n\"", "4.5, 0.000, \"n\"",
        "-180, 52.0, \"n\"", "+4.5, -.5, \"n\"", "4., 5., \"n\"", ".,.5,\"n\"", "1e1, 5.0, \"n\"",
        "0180.5, 052.0, \"n\"", "4.5.5, 52.0, \"n\"", "--4.5, 52.0, \"n\"", "12345678901234567.5, 1.5, \"n\"",
        "4.5, 52.0, \"a very long name that takes this line past the sixty-four bytes scanned at once\", 1, 2",
        "4.5, 52.0, \"unterminated",
    };
    // clang-format on
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    ExpectScanAgreesWithTheRules(text);
    ExpectScanAgreesWithTheRules("4.5, 52.0, \"last line without a line end\"");
    ExpectScanAgreesWithTheRules("4.5, 52.0, \"n\"\r\r\n4.5, 52.0, \"n\"\n\n");
    ExpectScanAgreesWithTheRules("4.5, 52.0, \"n\", 1, 9\r\r\n4.5, 52.0, \"n\", 1\r, 9\n");

    // The usual record needs no second look at its direction fields.
    const std::string usual =
        "4.5, 52.0, \"n\", 1, 90" + std::string(TextReader::kReadPadding, '\n');
    ScannedCameraLine scanned;
    ScanCameraLine(usual.data(), usual.data() + usual.size() - TextReader::kReadPadding, scanned);
    EXPECT_EQ(scanned.shape, ScannedCameraLine::Shape::Common);
    EXPECT_TRUE(scanned.directionsPlain);
}

// The scan looks at the 64 bytes from a line's start and marks the bytes of numbers in the
// first 32 only: lines of every length up to past 64 bytes, with X and Y moved across byte
// 32 by leading blanks, each line end, and the last line of a block with and without one.
TEST(ScanCameraLine, AgreesWithTheRulesAtEveryLengthAndPosition)
{
    const char* const ends[] = {"\r\n", "\n", "\r\r\n", " \r\n"};
    for (std::size_t blanks = 0; blanks <= 34; blanks += 2) {
        for (std::size_t nameSize = 0; nameSize <= 66; ++nameSize) {
            const std::string line = std::string(blanks, ' ') + "-179.99999, 89.5, \"" +
                                     std::string(nameSize, 'n') + "\", 1, 270";
            for (const char* lineEnd : ends) {
                SCOPED_TRACE(line + " | " + std::to_string(nameSize));
                // A common line after it, so that its end falls at every offset of the next
                // 64 bytes; and the same line last in its block, without a line end.
                ASSERT_NO_FATAL_FAILURE(
                    ExpectScanAgreesWithTheRules(line + lineEnd + "4.5, 52.0, \"n\"\n"));
                ASSERT_NO_FATAL_FAILURE(ExpectScanAgreesWithTheRules("4.5,52.0,\"m\"\n" + line));
            }
        }
    }
}

// The coordinate forms the scan decides itself, next to the rules, at the limits and past them.
TEST(ScanCameraLine, DecidesCoordinatesAsTheRules)
{
    const char* const xs[] = {"180.0", "180.00001", "179.9", "-180.000", "0180.0", "1800.0",
                              "99.5",  "5",         "5.",    ".5",       "-.5",    ".",
                              "-.",    "4.5.5",     "-0.0",  "000.000",  "12a.5",  "4.-5",
                              "181.0", "100.0",     "-",     "0.0",      "10.05",  "+4.5"};
    const char* const ys[] = {"90.0",  "90.00001", "-90.0", "89.99", "0.0",  "0.000", "-0.0",
                              "09.5",  "090.0",    "9.5",   "91",    "52.",  ".0",    "100.5",
                              "-89.9", "1e1",      "5..5",  "",      "0.05", "10.0"};
    std::string text;
    for (const char* x : xs)
        for (const char* y : ys)
            text += std::string(x) + ", " + y + ", \"n\"\r\n";
    ExpectScanAgreesWithTheRules(text);
}

TEST(ScanCameraLine, AgreesWithTheRulesOnRandomLines)
{
    std::mt19937 random(2006);
    const std::string alphabet = " ,,\"1.0-+e9;\r";
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        std::string line(random() % 70, ' ');
        for (char& c : line)
            c = alphabet[random() % alphabet.size()];
        text += line + (random() % 2 != 0 ? "\r\n" : "\n");
        if (text.size() > 4000) {
            ASSERT_NO_FATAL_FAILURE(ExpectScanAgreesWithTheRules(text));
            text.clear();
        }
    }
}

TEST(ScanCameraLine, AgreesWithTheRulesOnRealLookingLines)
{
    std::mt19937 random(50);
    const auto number = [&](int whole, int decimals) {
        std::string text = random() % 4 == 0 ? "-" : "";
        text += std::to_string(random() % whole);
        if (decimals >= 0)
            text += '.' + std::to_string(random() % 100000).substr(0, decimals);
        return text;
    };
    const char* const names[] = {"Fixed Camera A7", "Radar, Rue de la Paix", "", "Mobile 50"};
    const char* const separators[] = {", ", ",", " , ", ",  "};
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        const char* separator = separators[random() % 4];
        std::string line = number(random() % 8 == 0 ? 400 : 40, static_cast<int>(random() % 7) - 1);
        line +=
            separator + number(random() % 8 == 0 ? 200 : 91, static_cast<int>(random() % 7) - 1);
        line += separator + std::string("\"") + names[random() % 4] + "\"";
        if (random() % 5 != 0)
            line += separator + std::to_string(random() % 3) + separator +
                    std::to_string(random() % 360);
        text += line + "\r\n";
        if (text.size() > 4000) {
            ASSERT_NO_FATAL_FAILURE(ExpectScanAgreesWithTheRules(text));
            text.clear();
        }
    }
}

} // namespace
} // namespace rq
