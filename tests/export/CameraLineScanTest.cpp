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
void ExpectScanAgreesWithTheRules(const std::string& text, LineScan scan)
{
    // The reader's buffer: the text, then padding whose bytes must never be taken for text.
    const std::string buffer = text + std::string(TextReader::kReadPadding, '\n');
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
        ASSERT_NO_FATAL_FAILURE(ExpectScanAgreesWithTheRules(text, scan));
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
            text += "." + std::to_string(random() % 100000).substr(0, decimals);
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
