// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rq {

// One line (or OV2 record) a pass passed over: the file, the line number counted from 1 (for
// an OV2 file the record's byte offset from 0; 0 for what concerns the whole file), the reason
// in a few words ("type 31", "7 fields") and the line's bytes as they stood (cut to
// PassReport::kMostTextBytes).
struct PassReportEntry
{
    std::string file;
    std::uint64_t line = 0;
    std::string reason;
    std::string text;
};

// A kept entry as views into its report, valid while the report is unchanged.
struct PassReportEntryView
{
    std::string_view file;
    std::uint64_t line = 0;
    std::string_view reason;
    std::string_view text;
};

// The lines an export or an import passed over, with their reasons. Memory stays bounded:
// the first kMostEntries entries are kept, while the totals count every line.
class PassReport
{
public:
    static constexpr std::size_t kMostEntries = 10000;
    static constexpr std::size_t kMostTextBytes = 512;

    void Add(std::string_view file, std::uint64_t line, std::string_view reason,
             std::string_view text);
    // An entry whose reason names more than its kind ("duplicate of a.asc:12 (8 m)"): listed
    // with that reason, counted in the totals under `total` ("duplicate"), so that the totals
    // stay a few lines.
    void AddUnder(std::string_view total, std::string_view file, std::uint64_t line,
                  std::string_view reason, std::string_view text);
    // Another report's entries and totals after this one's (as if added here in turn), its
    // line numbers (but 0, the whole file) moved on by linesBefore: the report of a piece of a
    // file counted from the piece's own start.
    void Append(const PassReport& other, std::uint64_t linesBefore = 0);
    void Clear();
    // Gives back the room the text store has beyond what it holds (for a report kept a while).
    void ShrinkToFit();
    // Off: lines are only counted, no entry is kept (for a part of a pass whose entries would
    // come after a report already full).
    void KeepEntries(bool keep) { m_keepEntries = keep; }
    bool Full() const { return m_rows.size() >= kMostEntries; }
    // How many entries are kept.
    std::size_t Kept() const { return m_rows.size(); }

    // The kept entries, as copies.
    std::vector<PassReportEntry> Entries() const;
    // The number of kept entries, and the i-th of them without a copy.
    std::size_t KeptCount() const { return m_rows.size(); }
    PassReportEntryView EntryAt(std::size_t i) const;
    // Every reason with the number of lines passed over for it, in order of first appearance.
    const std::vector<std::pair<std::string, std::uint64_t>>& Totals() const { return m_totals; }
    // Every line passed over, kept or not.
    std::uint64_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // The report as tab-separated UTF-8 text, a heading row "file", "line", "reason", "text"
    // and one row per kept entry, every row ending in CR LF. Bytes that are not UTF-8 are read
    // as Windows-1252; a tab, CR, LF or backslash in a field is written \t, \r, \n or \\.
    std::string ToTsv() const;
    // "type 31: 12" per reason, one per line (LF), in the order of Totals.
    std::string TotalsText() const;

private:
    // An entry in 24 bytes, its file and reason by number and its text in one store: a pass
    // that skips many lines keeps its report small.
    struct Row
    {
        std::uint32_t file = 0;
        std::uint32_t reason = 0;
        std::uint64_t line = 0;
        std::uint32_t textStart = 0;
        std::uint32_t textSize = 0;
        // The entry's own reason in the text store (AddUnder); none when its size is 0.
        std::uint32_t ownReasonStart = 0;
        std::uint32_t ownReasonSize = 0;
    };
    std::uint32_t FileNumber(std::string_view file);
    std::uint32_t ReasonNumber(std::string_view reason, std::uint64_t count);

    // Rows in a deque, which grows without copying; every text in one string, a row's text at
    // a 32-bit offset into it (the kept texts add up to a few megabytes at most).
    std::uint32_t StoreText(std::string_view text);
    std::string_view TextOf(const Row& row) const;
    std::string_view StoredText(std::uint32_t start, std::uint32_t size) const;
    std::string_view ReasonOf(const Row& row) const;

    std::deque<Row> m_rows;
    std::vector<std::string> m_files;
    std::string m_texts;
    std::vector<std::pair<std::string, std::uint64_t>> m_totals;
    std::uint64_t m_count = 0;
    bool m_keepEntries = true;
};

// A field of a report as UTF-8 for display: kept when it is UTF-8, else read as Windows-1252.
std::string PassReportText(std::string_view bytes);

} // namespace rq
