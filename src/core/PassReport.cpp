// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PassReport.h"

#include "localisation/TextDecoding.h"

#include <algorithm>

namespace rq {

namespace {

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
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

void PassReport::Add(std::string_view file, std::uint64_t line, std::string_view reason,
                     std::string_view text)
{
    ++m_count;
    auto total = std::find_if(m_totals.begin(), m_totals.end(),
                              [&](const auto& t) { return t.first == reason; });
    if (total == m_totals.end())
        m_totals.emplace_back(std::string(reason), 1);
    else
        ++total->second;
    if (m_entries.size() < kMostEntries)
        m_entries.push_back({std::string(file), line, std::string(reason),
                             std::string(text.substr(0, kMostTextBytes))});
}

void PassReport::Append(const PassReport& other)
{
    for (const PassReportEntry& entry : other.m_entries) {
        if (m_entries.size() >= kMostEntries)
            break;
        m_entries.push_back(entry);
    }
    for (const auto& [reason, count] : other.m_totals) {
        auto total = std::find_if(m_totals.begin(), m_totals.end(),
                                  [&](const auto& t) { return t.first == reason; });
        if (total == m_totals.end())
            m_totals.emplace_back(reason, count);
        else
            total->second += count;
    }
    m_count += other.m_count;
}

void PassReport::Clear()
{
    m_entries.clear();
    m_totals.clear();
    m_count = 0;
}

std::string PassReport::ToTsv() const
{
    std::string out = "file\tline\treason\ttext\r\n";
    for (const PassReportEntry& entry : m_entries) {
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
