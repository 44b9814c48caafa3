// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PassReport.h"

#include "localisation/TextDecoding.h"

#include <algorithm>

namespace rq {

namespace {

// Collects the lines a pass reports and renders them as tab-separated text or as totals per
// reason. A row holds no strings of its own: it keeps indexes into the file and reason tables and
// offsets into one shared text buffer, which the readers resolve again. Adding counts the entry
// first and stores a row only while there is room and entries are kept, so the totals can cover
// more than the rows do.
void AppendTsvField(std::string& out, std::string_view bytes)
{
    for (const char c : PassReportText(bytes)) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        // Doubled so that a backslash followed by "t" in the data stays distinct from an escaped
        // tab.
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

// Returns the index of the file in m_files, adding it on first sight. Rows hold this index, so the
// table may only grow until Clear empties everything.
std::uint32_t PassReport::FileNumber(std::string_view file)
{
    // Entries come file by file: the last file is nearly always the one.
    if (!m_files.empty() && m_files.back() == file)
        return static_cast<std::uint32_t>(m_files.size() - 1);
    const auto found = std::find(m_files.begin(), m_files.end(), file);
    if (found != m_files.end())
        return static_cast<std::uint32_t>(found - m_files.begin());
    m_files.emplace_back(file);
    return static_cast<std::uint32_t>(m_files.size() - 1);
}

// Adds count to the reason's total and returns its index, which also fixes the order of
// TotalsText: first seen, first listed.
std::uint32_t PassReport::ReasonNumber(std::string_view reason, std::uint64_t count)
{
    const auto total = std::find_if(m_totals.begin(), m_totals.end(),
                                    [&](const auto& t) { return t.first == reason; });
    if (total != m_totals.end()) {
        total->second += count;
        return static_cast<std::uint32_t>(total - m_totals.begin());
    }
    m_totals.emplace_back(std::string(reason), count);
    return static_cast<std::uint32_t>(m_totals.size() - 1);
}

void PassReport::Add(std::string_view file, std::uint64_t line, std::string_view reason,
                     std::string_view text)
{
    ++m_count;
    // Must come before the limit check, or entries without a row would be missing from the totals.
    const std::uint32_t number = ReasonNumber(reason, 1);
    if (m_rows.size() >= kMostEntries || !m_keepEntries)
        return;
    text = text.substr(0, kMostTextBytes);
    m_rows.push_back(
        {FileNumber(file), number, line, StoreText(text), static_cast<std::uint32_t>(text.size())});
}

// Counts the entry under total, but the row keeps its own, more specific reason for display. An
// empty reason leaves ownReasonSize at 0, and ReasonOf then falls back to total.
void PassReport::AddUnder(std::string_view total, std::string_view file, std::uint64_t line,
                          std::string_view reason, std::string_view text)
{
    ++m_count;
    const std::uint32_t number = ReasonNumber(total, 1);
    if (m_rows.size() >= kMostEntries || !m_keepEntries)
        return;
    text = text.substr(0, kMostTextBytes);
    reason = reason.substr(0, kMostTextBytes);
    Row row{FileNumber(file), number, line, StoreText(text),
            static_cast<std::uint32_t>(text.size())};
    row.ownReasonStart = StoreText(reason);
    row.ownReasonSize = static_cast<std::uint32_t>(reason.size());
    m_rows.push_back(row);
}

std::uint32_t PassReport::StoreText(std::string_view text)
{
    // At most kMostEntries texts and reasons of kMostTextBytes each: far below 4 GB.
    const auto start = static_cast<std::uint32_t>(m_texts.size());
    m_texts.append(text);
    return start;
}

// The view points into m_texts, so it holds only until the buffer is next appended to, cleared or
// shrunk.
std::string_view PassReport::StoredText(std::uint32_t start, std::uint32_t size) const
{
    return std::string_view(m_texts).substr(start, size);
}

std::string_view PassReport::TextOf(const Row& row) const
{
    return StoredText(row.textStart, row.textSize);
}

std::string_view PassReport::ReasonOf(const Row& row) const
{
    if (row.ownReasonSize != 0)
        return StoredText(row.ownReasonStart, row.ownReasonSize);
    return m_totals[row.reason].first;
}

// Merges another report into this one. Its totals and count are taken in full even when the row
// limit cuts its rows short.
void PassReport::Append(const PassReport& other, std::uint64_t linesBefore)
{
    // Maps the other report's reason indexes to this one's: its reason 0 may be number 2 here, and
    // then reasons[0] is 2.
    std::vector<std::uint32_t> reasons;
    for (const auto& [reason, count] : other.m_totals)
        reasons.push_back(ReasonNumber(reason, count));
    for (const Row& row : other.m_rows) {
        if (m_rows.size() >= kMostEntries)
            break;
        const std::uint64_t line = row.line == 0 ? 0 : row.line + linesBefore;
        Row copy{FileNumber(other.m_files[row.file]), reasons[row.reason], line,
                 StoreText(other.TextOf(row)), row.textSize};
        if (row.ownReasonSize != 0) {
            copy.ownReasonStart = StoreText(other.ReasonOf(row));
            copy.ownReasonSize = row.ownReasonSize;
        }
        m_rows.push_back(copy);
    }
    m_count += other.m_count;
}

// All tables go together because rows index into the others. m_keepEntries is left as it was.
void PassReport::Clear()
{
    m_rows.clear();
    m_files.clear();
    m_texts.clear();
    m_totals.clear();
    m_count = 0;
}

void PassReport::ShrinkToFit()
{
    m_texts.shrink_to_fit();
}

std::vector<PassReportEntry> PassReport::Entries() const
{
    std::vector<PassReportEntry> entries;
    entries.reserve(m_rows.size());
    for (const Row& row : m_rows)
        entries.push_back(
            {m_files[row.file], row.line, std::string(ReasonOf(row)), std::string(TextOf(row))});
    return entries;
}

// The caller must keep i below the number of stored rows, which can be smaller than m_count; there
// is no range check.
PassReportEntryView PassReport::EntryAt(std::size_t i) const
{
    const Row& row = m_rows[i];
    return {m_files[row.file], row.line, ReasonOf(row), TextOf(row)};
}

std::string PassReport::ToTsv() const
{
    // The header is written even when there are no rows. Line breaks inside fields are escaped, so
    // each stored row stays on one line.
    std::string out = "file\tline\treason\ttext\r\n";
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const PassReportEntryView entry = EntryAt(i);
        AppendTsvField(out, entry.file);
        out += '\t';
        out += std::to_string(entry.line);
        out += '\t';
        AppendTsvField(out, entry.reason);
        out += '\t';
        AppendTsvField(out, entry.text);
        out += "\r\n";
    }
    return out;
}

std::string PassReport::TotalsText() const
{
    std::string out;
    for (const auto& [reason, count] : m_totals) {
        out += PassReportText(reason);
        out += ": ";
        out += std::to_string(count);
        out += '\n';
    }
    return out;
}

std::string PassReportText(std::string_view bytes)
{
    return DecodeForDisplay(bytes);
}

} // namespace rq
