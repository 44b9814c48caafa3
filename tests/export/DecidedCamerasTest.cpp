// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/DecidedCameras.h"

#include "ExportTestSupport.h"
#include "export/ExportWorkList.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

namespace rq {
namespace {

// Checks the walk that decides cameras one batch at a time, mainly by setting it beside the export
// pass. The fixture's helpers run the walk and turn its batches into record text or into a list of
// cameras. The tests add camera files, build the work list from them, and only then walk it, since
// the walk reads the files through that list. One test compares text, counters and report with a
// real export, others check decoded numbers, early ends and progress, and the last compares the
// coordinate reader with the standard library's.
class DecidedCamerasTest : public test::ExportFixture
{
protected:
    // Every camera of the walk, each as the record the text export writes for it.
    std::string WalkRecords(PassReport& report, DecidedCamerasResult& result)
    {
        std::string records;
        // The batches are joined in the order they are handed over, so a batch out of turn shows
        // up as a difference in the text.
        result = WalkDecidedCameras(
            m_state.exportWorkList, *m_state.settings,
            [&](std::span<const DecidedCamera> cameras) {
                AppendRecords(records, cameras);
                return true;
            },
            &report);
        return records;
    }

    // Static and without shared state, because the threaded walk also calls it from its format
    // callback, where only the string passed in may be written to.
    static void AppendRecords(std::string& out, std::span<const DecidedCamera> cameras)
    {
        for (const DecidedCamera& c : cameras) {
            AppendSpeedCameraRecord(out, c.x, c.y, c.type, c.speed, c.dirTypeText, c.directionText);
            out += "\r\n";
        }
    }

    std::vector<DecidedCamera> Cameras(std::vector<std::string>& names)
    {
        std::vector<DecidedCamera> cameras;
        const DecidedCamerasResult result = WalkDecidedCameras(
            m_state.exportWorkList, *m_state.settings,
            [&](std::span<const DecidedCamera> batch) {
                // The names are copied into strings while the batch is still at hand, so the
                // checks made after the walk don't depend on how long the batch's text lives.
                for (const DecidedCamera& c : batch) {
                    cameras.push_back(c);
                    names.emplace_back(c.Name());
                }
                return true;
            },
            nullptr);
        EXPECT_TRUE(result.Succeeded());
        return cameras;
    }
};

// Lines of every kind in files of every type and layout: the walk decides exactly what the
// export pass writes, counts and reports, in the same order.
TEST_F(DecidedCamerasTest, AgreesWithTheExportPassOnRandomFiles)
{
    // Each source structure gets its own settings, files and random seed, so a failure under one
    // structure can be run again with the same seed.
    for (const int structure : {1, 2, 3}) {
        SCOPED_TRACE(structure);
        UseSettings("[Fixed]\r\nfixed camera\r\n[RedSpeed]\r\nred speed\r\n[RedLight]\r\n"
                    "red light\r\n[Section]\r\nsection control\r\n[Mobile]\r\nmobile\r\n"
                    "[Units]\r\nkmh\r\n[Settings]\r\nSourceStructure=" +
                    std::to_string(structure) + "\r\n");
        // Starts each round with a fresh catalogue, so the work list built below isn't mixed with
        // the files of the round before.
        m_state.catalogue = Catalogue();
        std::mt19937 random(static_cast<unsigned>(structure));
        const char* const names[] = {"\"Fixed Camera A7\"",
                                     "\"mobile, red light\"",
                                     "\"\"",
                                     "\"a\"b",
                                     "\"Mobile\"",
                                     "plain"};
        // Holds separators, quotes, digits, a comment sign and a CR, but no LF: noise may break a
        // line's fields, yet never splits it at an LF into two.
        const std::string alphabet = " ,\"1.0-a;\r";
        for (int file = 0; file < 8; ++file) {
            std::string text;
            // Files of several read blocks, which the workers cut into batches.
            const int lines = file == 2 ? 40000 : 800;
            for (int i = 0; i < lines; ++i) {
                std::string line;
                // About a quarter of the lines are noise of 0 to 39 characters, so empty lines
                // come up as well.
                if (random() % 4 == 0) {
                    line.assign(random() % 40, ' ');
                    for (char& c : line)
                        c = alphabet[random() % alphabet.size()];
                } else {
                    // Whole degrees run from -200 to 199 and from -100 to 99, past both ends of
                    // the valid ranges, so some lines must be refused. The fraction isn't padded:
                    // a draw of 5 gives ".5", not ".005".
                    line = std::to_string(static_cast<int>(random() % 400) - 200) + "." +
                           std::to_string(random() % 1000) + ", " +
                           std::to_string(static_cast<int>(random() % 200) - 100) + "." +
                           std::to_string(random() % 100) + ", " + names[random() % 6];
                    // About a third of these lines stop after the name. The others get a DirType
                    // from 0 to 2 and a quoted direction from 0 to 359, with a space before the
                    // comma instead of after it.
                    if (random() % 3 != 0)
                        line += ", " + std::to_string(random() % 3) + " ,\"" +
                                std::to_string(random() % 360) + "\"";
                }
                text += line + (random() % 2 != 0 ? "\r\n" : "\n");
            }
            // Files 1 and 5 begin with a byte-order mark, put in last so that it stands before
            // whatever the first line turned out to be.
            if (file % 4 == 1)
                text.insert(0, "\xEF\xBB\xBF");
            // The search starts at the middle and the insertion goes just past the LF found, so
            // the long line stands alone and its neighbours stay whole.
            if (file == 3) // a line longer than a batch, in the middle of the file
                text.insert(text.find('\n', text.size() / 2) + 1,
                            "4.5, 52.0, \"" + std::string(100000, 'n') + "\"\r\n");
            // The eight files take types 1, 2, 3, 4, 5, 1, 2, 3 and the names Cameras_10kmh to
            // Cameras_17kmh, so some types have two files and others one.
            AddCameraFile(file % 5 + 1, "Cameras_" + std::to_string(file + 10) + "kmh", text);
        }
        ASSERT_TRUE(BuildExportWorkList(m_state));
        // The export runs first and leaves its counters and report in m_state, where the checks
        // below read them as the expected values.
        ASSERT_TRUE(test::RunExportOn(m_state, Target()).Succeeded());

        const std::string expected = test::ReadBytes(Target());
        PassReport report;
        DecidedCamerasResult result;
        const std::string records = WalkRecords(report, result);
        ASSERT_TRUE(result.Succeeded());
        // The walk hands over cameras only, so the header line has to be added before the text can
        // equal the whole file.
        EXPECT_EQ("X,Y,TYPE,SPEED,DirType,Direction\r\n" + records, expected);
        EXPECT_EQ(result.counters.filesProcessed, m_state.exportCounters.filesProcessed);
        EXPECT_EQ(result.counters.camerasExported, m_state.exportCounters.camerasExported);
        EXPECT_EQ(result.counters.camerasSkipped, m_state.exportCounters.camerasSkipped);
        // Equal totals could hide different entries, so the report is compared in its full text
        // form too.
        EXPECT_EQ(report.ToTsv(), m_state.exportReport.ToTsv());
        EXPECT_EQ(report.TotalsText(), m_state.exportReport.TotalsText());

        // The walk on workers, the records built there too, with and without the reader's
        // and writer's helper threads: the same cameras, counts and report.
        for (const int workers : {0, 1, 3}) {
            for (const bool helperThreads : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << workers << " workers, helper threads " << helperThreads);
                AllowHelperThreads(helperThreads);
                DecidedCamerasOptions options;
                options.workers = workers;
                // Captures nothing: it can run on several workers at once, and each call touches
                // only the batch and the output string it was given.
                options.format = [](std::span<const DecidedCamera> cameras, std::string& out) {
                    AppendRecords(out, cameras);
                };
                std::string fromViews;
                std::string formatted;
                PassReport threadedReport;
                const DecidedCamerasResult threaded = WalkDecidedCameras(
                    m_state.exportWorkList, *m_state.settings,
                    [&](std::span<const DecidedCamera> cameras, std::string_view bytes) {
                        // Builds the records again on the receiving side, while the line below
                        // collects the bytes the format callback made. Both must equal the plain
                        // walk's text, which checks the views, the bytes and the batch order
                        // separately.
                        AppendRecords(fromViews, cameras);
                        formatted += bytes;
                        return true;
                    },
                    &threadedReport, {}, options);
                // Switched back on before the first ASSERT, which leaves the test when it fails
                // and would otherwise keep helper threads off for later tests.
                AllowHelperThreads(true);
                ASSERT_TRUE(threaded.Succeeded());
                EXPECT_EQ(fromViews, records);
                EXPECT_EQ(formatted, records);
                EXPECT_EQ(threaded.counters.filesProcessed, result.counters.filesProcessed);
                EXPECT_EQ(threaded.counters.camerasExported, result.counters.camerasExported);
                EXPECT_EQ(threaded.counters.camerasSkipped, result.counters.camerasSkipped);
                EXPECT_EQ(threadedReport.ToTsv(), report.ToTsv());
                EXPECT_EQ(threadedReport.TotalsText(), report.TotalsText());
            }
        }
    }
}

// What a writer gets of a camera beyond the record's texts: place, numbers, name, position.
TEST_F(DecidedCamerasTest, GivesEachCameraItsNumbersNameAndLine)
{
    UseSettings(test::ExportSettings(2));
    // Type 2 is added before type 1 on purpose: the expected table then shows that the work list's
    // order counts, not the order of adding.
    AddCameraFile(2, "Cameras_50kmh",
                  "; a comment\r\n"
                  "4.5, 52.25, \"A1 north\", 1, 270\r\n"
                  "\n"
                  "-0.125, -33.5, \"mobile van\"\r\n"
                  "4.5, 52.0, \"both\", 2, \"90\"\r\n"
                  "181.0, 52.0, \"out of range\"\r\n"
                  "4.5, 52.0, \"odd\", 7, 12.5\n"
                  "4.5, 52.0, \"forms\", 1.0, 045\r\n"
                  "4.5, 52.0, \"more forms\", 02, 1234567890\r\n"
                  "4.5, 52.0, \"exponents\", 1e0, 9e1\r\n"
                  "4.5, 52.0, \"none\", 0, 0\r\n");
    // A plus sign and both cases of the exponent letter: +1.0e1 must read as 10 and 5.0E1 as 50.
    // With no fourth or fifth field, DirType and direction come out as 0.
    AddCameraFile(1, "Fixed_0", "+1.0e1, 5.0E1, \"exponent\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    std::vector<std::string> names;
    const std::vector<DecidedCamera> cameras = Cameras(names);
    struct Expected
    {
        // The file's index in the work list, so 0 is Fixed_0 although it was added second.
        std::size_t file;
        std::uint64_t line;
        double lon, lat;
        // These are decided values, not the file's own: "mobile van" stands in a type 2 file but
        // becomes type 5 by its name. DirType is read as a number, so 1.0, 02 and 1e0 give 1, 2
        // and 1.
        int type, speed, dirType;
        // Kept as read and not brought into a circle: 045 gives 45, 9e1 gives 90, and 1234567890
        // stays as it is.
        double direction;
        const char* name;
    };
    // The work list holds type 1's files first.
    // clang-format off
    const Expected expected[] = {
        {0, 1, 10.0, 50.0, 1, 0, 0, 0.0, "exponent"},
        {1, 2, 4.5, 52.25, 2, 50, 1, 270.0, "A1 north"},
        {1, 4, -0.125, -33.5, 5, 50, 0, 0.0, "mobile van"},
        {1, 5, 4.5, 52.0, 2, 50, 2, 90.0, "both"},
        {1, 7, 4.5, 52.0, 2, 50, 0, 12.5, "odd"}, // an unknown DirType warns every way
        {1, 8, 4.5, 52.0, 2, 50, 1, 45.0, "forms"},
        {1, 9, 4.5, 52.0, 2, 50, 2, 1234567890.0, "more forms"},
        {1, 10, 4.5, 52.0, 2, 50, 1, 90.0, "exponents"},
        {1, 11, 4.5, 52.0, 2, 50, 0, 0.0, "none"},
    };
    // clang-format on
    ASSERT_EQ(cameras.size(), std::size(expected));
    // The sizes were asserted equal just above, so one index is valid for the cameras, the names
    // and the expected rows.
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(i);
        const DecidedCamera& c = cameras[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.file, e.file);
        EXPECT_EQ(c.line, e.line);
        EXPECT_DOUBLE_EQ(c.longitude, e.lon);
        EXPECT_DOUBLE_EQ(c.latitude, e.lat);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.speedValue, e.speed);
        EXPECT_EQ(c.dirType, e.dirType);
        EXPECT_DOUBLE_EQ(c.direction, e.direction);
        EXPECT_EQ(names[i], e.name);
    }
}

// Takes the walk through its ways to end: an unreadable file, a stop request, a callback that
// refuses, and a full run with progress. All of them use the same two files.
TEST_F(DecidedCamerasTest, EndsAtAFileItCannotReadOrWhenAskedTo)
{
    AddCameraFile(1, "Fixed_50", "4.5, 52.0, \"a\"\r\n");
    AddCameraFile(1, "Fixed_60", "4.5, 52.0, \"b\"\r\n");
    ASSERT_TRUE(BuildExportWorkList(m_state));
    const std::string second = m_state.exportWorkList[1].path;

    std::size_t handed = 0;
    const auto count = [&handed](std::span<const DecidedCamera> cameras) {
        handed += cameras.size();
        return true;
    };
    // Changed after the list was built, so the walk itself is what meets the missing file.
    m_state.exportWorkList[1].path = m_folder / "asc/gone.asc";
    DecidedCamerasResult result =
        WalkDecidedCameras(m_state.exportWorkList, *m_state.settings, count, nullptr);
    EXPECT_EQ(result.failure, (Failure{FailureKind::NotRead, m_folder / "asc/gone.asc"}));
    // The first file's camera was handed over before the second file failed. A failed walk may
    // thus already have given its callback cameras, and the caller must allow for that.
    EXPECT_EQ(handed, 1u);

    m_state.exportWorkList[1].path = second;
    std::stop_source source;
    // Requested before the walk begins, so not even the first file's camera may come through.
    source.request_stop();
    handed = 0;
    result = WalkDecidedCameras(m_state.exportWorkList, *m_state.settings, count, nullptr,
                                source.get_token());
    EXPECT_TRUE(result.Failed(FailureKind::Stopped));
    EXPECT_EQ(handed, 0u);

    // A callback that returns false ends the walk, and the result calls this NotWritten, unlike
    // the Stopped of a stop token.
    result = WalkDecidedCameras(
        m_state.exportWorkList, *m_state.settings,
        [](std::span<const DecidedCamera>) { return false; }, nullptr);
    EXPECT_TRUE(result.Failed(FailureKind::NotWritten));

    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    result = WalkDecidedCameras(m_state.exportWorkList, *m_state.settings, count, nullptr, {},
                                [&](std::uint64_t done, std::uint64_t total) {
                                    // Progress may repeat a value but must not go back.
                                    EXPECT_GE(done, lastDone);
                                    lastDone = done;
                                    lastTotal = total;
                                });
    EXPECT_TRUE(result.Succeeded());
    // The total is in bytes: each file is one line of 16 bytes, CR LF included, and two of them
    // make 32.
    EXPECT_EQ(lastTotal, 32u);
    EXPECT_EQ(lastDone, lastTotal);
}

// The coordinates' own reading against from_chars, its plain twin: the same verdict and the
// same double, bit for bit, for the common form and for everything around it.
TEST(ReadCoordinateText, ReadsAsFromCharsDoes)
{
    // from_chars takes no leading plus, so one is dropped first. That makes "+-5" a valid -5 here,
    // and the coordinate reader has to agree.
    const auto plain = [](std::string_view text, double& value) {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // The whole text must be used up: "1.2.3" stops after 1.2 and fails. The finite check is
        // there because from_chars also accepts texts such as "inf" and "nan".
        return error == std::errc() && stop == end && std::isfinite(value);
    };
    // Edges random texts may miss: signs and points alone, a point with digits on one side only, a
    // negative zero, 15 and 16 digits, and 1e400, which is too large for a double.
    std::vector<std::string> texts = {"",
                                      "-",
                                      "+",
                                      ".",
                                      "-.",
                                      "5.",
                                      ".5",
                                      "-0",
                                      "0.0",
                                      "+-5",
                                      "--5",
                                      "1.2.3",
                                      "1e5",
                                      "-7.92608",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.123456789012345",
                                      "179.9999999999999",
                                      "-90.000000000000000001",
                                      "1e400"};
    std::mt19937 random(23);
    std::uniform_int_distribution<int> length(0, 18);
    // The digits stand in it twice, 20 of 24 characters, so that more of the random texts come out
    // as numbers.
    const std::string alphabet = "0123456789.-+e0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    // Adds two texts a round, one of random characters and one well-formed number, so 40020 are
    // compared with the 20 above.
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text.push_back(alphabet[pick(random)]);
        texts.push_back(text);
        char buffer[64];
        // Goes through 0 to 15 decimals. The longest text, such as -179 with 15 decimals, has 20
        // characters and fits the buffer easily.
        const int decimals = round % 16;
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, degrees(random));
        texts.emplace_back(buffer);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Both start from the same value, but they are compared only after a successful read, so
        // what a failed read leaves behind isn't tested.
        double fast = 1.5;
        double expected = 1.5;
        const bool read = ReadCoordinateText(text, fast);
        ASSERT_EQ(read, plain(text, expected));
        if (read) {
            // Compares bits because == takes -0.0 and 0.0 as equal, and "-0" must keep its sign.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(expected));
        }
    }
}

} // namespace
} // namespace rq
