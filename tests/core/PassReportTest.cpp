// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PassReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rq {
namespace {

TEST(PassReport, KeepsTheFirstEntriesAndCountsEveryLine)
{
    PassReport report;
    const std::uint64_t lines = PassReport::kMostEntries + 25;
    for (std::uint64_t i = 1; i <= lines; ++i)
        report.Add("a.txt", i, i % 2 == 0 ? "type 31" : "7 fields", std::string(1000, 'x'));
    ASSERT_EQ(report.Entries().size(), PassReport::kMostEntries);
    EXPECT_EQ(report.Entries().back().line, PassReport::kMostEntries);
    EXPECT_EQ(report.Entries().front().text.size(), PassReport::kMostTextBytes);
    EXPECT_EQ(report.Count(), lines);
    ASSERT_EQ(report.Totals().size(), 2u);
    EXPECT_EQ(report.Totals()[0], (std::pair<std::string, std::uint64_t>{"7 fields", 5013}));
    EXPECT_EQ(report.Totals()[1], (std::pair<std::string, std::uint64_t>{"type 31", 5012}));

    // Appending keeps the cap and adds the totals up.
    PassReport more;
    more.Add("b.txt", 3, "type 31", "x");
    more.Add("b.txt", 4, "latitude 0", "y");
    report.Append(more);
    EXPECT_EQ(report.Entries().size(), PassReport::kMostEntries);
    EXPECT_EQ(report.Count(), lines + 2);
    EXPECT_EQ(report.TotalsText(), "7 fields: 5013\ntype 31: 5013\nlatitude 0: 1\n");
}

// Texts of every size, an empty one among them, come back as they went in, also after an
// exactly full 64 KB of texts: the store of blocks once pointed an empty text that followed
// a full block at a block that did not exist, and read out of bounds.
TEST(PassReport, EveryTextComesBackAfterAFullStore)
{
    PassReport report;
    std::vector<std::string> texts;
    for (int i = 0; i < 128; ++i)
        texts.push_back(std::string(PassReport::kMostTextBytes, static_cast<char>('a' + i % 26)));
    texts.emplace_back();
    texts.emplace_back("after");
    texts.emplace_back();
    for (std::size_t i = 0; i < texts.size(); ++i)
        report.Add("a.ov2", i, "record cut short", texts[i]);
    PassReport copy;
    copy.Append(report);
    for (const PassReport* kept : {&report, &copy}) {
        const auto entries = kept->Entries();
        ASSERT_EQ(entries.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(entries[i].text, texts[i]) << i;
    }
}

TEST(PassReport, TsvIsUtf8WithEscapedSeparators)
{
    PassReport report;
    report.Add("/data/import/txt/caf\xE9.txt", 7, "type 31", "1.5,52.5,31,50");
    report.Add("d\xC3\xA9j\xC3\xA0.txt", 8, "unclosed quote", "a\tb\rc\\d\n");
    report.Add("x.ov2", 0, "record cut short", "");
    EXPECT_EQ(report.ToTsv(), "file\tline\treason\ttext\r\n"
                              "/data/import/txt/caf\xC3\xA9.txt\t7\ttype 31\t1.5,52.5,31,50\r\n"
                              "d\xC3\xA9j\xC3\xA0.txt\t8\tunclosed quote\ta\\tb\\rc\\\\d\\n\r\n"
                              "x.ov2\t0\trecord cut short\t\r\n");
    report.Clear();
    EXPECT_TRUE(report.Empty());
    EXPECT_EQ(report.ToTsv(), "file\tline\treason\ttext\r\n");
}

// Reasons that name another line are listed whole but totalled under their kind, also after
// an append (as the export's workers hand their reports on).
TEST(PassReport, OwnReasonsAreTotalledUnderTheirKind)
{
    PassReport worker;
    worker.Add("a.asc", 2, "type 31", "x");
    for (std::uint64_t line = 3; line <= 5; ++line)
        worker.AddUnder("duplicate", "a.asc", line,
                        "duplicate of b.asc:" + std::to_string(line) + " (8 m)", "1.5,50.5,\"n\"");
    PassReport report;
    report.Append(worker);
    ASSERT_EQ(report.Entries().size(), 4u);
    EXPECT_EQ(report.Entries()[0].reason, "type 31");
    EXPECT_EQ(report.Entries()[2].reason, "duplicate of b.asc:4 (8 m)");
    EXPECT_EQ(report.Entries()[2].text, "1.5,50.5,\"n\"");
    EXPECT_EQ(report.TotalsText(), "type 31: 1\nduplicate: 3\n");
    EXPECT_NE(report.ToTsv().find("\t5\tduplicate of b.asc:5 (8 m)\t"), std::string::npos);
}

// The report of a piece of a file, its lines counted from the piece's start, moves on by the
// lines before the piece; an entry about the whole file (line 0) stays at 0.
TEST(PassReport, AppendedPieceMovesItsLinesOn)
{
    PassReport piece;
    piece.Add("a.gpx", 0, "empty name", "");
    piece.Add("a.gpx", 3, "coordinates", "<wpt>");
    PassReport report;
    report.Add("a.gpx", 7, "coordinates", "<wpt>");
    report.Append(piece, 100);
    const auto entries = report.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].line, 7u);
    EXPECT_EQ(entries[1].line, 0u);
    EXPECT_EQ(entries[2].line, 103u);
    EXPECT_EQ(report.TotalsText(), "coordinates: 2\nempty name: 1\n");
}

} // namespace
} // namespace rq
