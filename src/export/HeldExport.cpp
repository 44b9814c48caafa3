// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/HeldExport.h"

#include "export/ExportPass.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace rq {

namespace {

// Blocks of held records: large enough that a collection takes few, small enough that the
// last one's unused room does not count.
constexpr std::size_t kBlockSize = std::size_t{4} << 20;
// What one write hands the target at most.
constexpr std::size_t kMostWrite = std::size_t{256} << 10;

void AddCount(std::int32_t& counter, std::int64_t count)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    counter = static_cast<std::int32_t>(std::clamp<std::int64_t>(counter + count, 0, kMax));
}

// The line texts of one file read again, forward only, by the reader the pass reads with, so
// that a text is the bytes the pass saw.
class LineTexts
{
public:
    bool Open(const std::string& path)
    {
        m_line = 0;
        m_rest = {};
        return m_reader.Open(path);
    }
    // The text of line `line` (after the last one asked for), without its line end; false when
    // the file ends before it or cannot be read.
    bool Text(std::uint64_t line, std::string_view& text)
    {
        while (true) {
            while (!m_rest.empty()) {
                const auto* lf =
                    static_cast<const char*>(std::memchr(m_rest.data(), '\n', m_rest.size()));
                const std::size_t size =
                    lf ? static_cast<std::size_t>(lf - m_rest.data()) : m_rest.size();
                std::string_view found = m_rest.substr(0, size);
                m_rest.remove_prefix(lf ? size + 1 : size);
                if (++m_line == line) {
                    if (!found.empty() && found.back() == '\r')
                        found.remove_suffix(1);
                    text = found;
                    return true;
                }
            }
            if (!m_reader.ReadBlock(m_rest))
                return false;
        }
    }

private:
    TextReader m_reader;
    std::string_view m_rest;
    std::uint64_t m_line = 0;
};

// Writes a file's held records into writer, but for the records `leave` (ascending places
// among the file's records, counted from `record`). Records end in LF and hold no other.
class RecordWriter
{
public:
    RecordWriter(SpeedCameraTextWriter& writer, std::span<const LeftOutRecord> leave)
        : m_writer(writer), m_leave(leave)
    {
    }

    void Bytes(const char* p, const char* end)
    {
        while (p < end) {
            if (m_skipping) {
                const auto* lf = static_cast<const char*>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!lf)
                    return;
                p = lf + 1;
                m_skipping = false;
                ++m_record;
                m_leave = m_leave.subspan(1);
                continue;
            }
            if (m_leave.empty()) {
                Write(p, end);
                return;
            }
            // Up to the start of the next record left out.
            const char* at = p;
            while (m_record < m_leave.front().record && at < end) {
                const auto* lf = static_cast<const char*>(
                    std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
                if (!lf) {
                    at = end;
                    break;
                }
                at = lf + 1;
                ++m_record;
            }
            Write(p, at);
            p = at;
            if (m_record == m_leave.front().record && p < end)
                m_skipping = true;
        }
    }

private:
    void Write(const char* p, const char* end)
    {
        while (p < end) {
            const std::size_t size = std::min(kMostWrite, static_cast<std::size_t>(end - p));
            char* out = m_writer.BeginWrite(size);
            std::memcpy(out, p, size);
            m_writer.EndWrite(out + size);
            p += size;
        }
    }

    SpeedCameraTextWriter& m_writer;
    std::span<const LeftOutRecord> m_leave;
    std::uint64_t m_record = 0;
    bool m_skipping = false;
};

} // namespace

HeldExport::Block& HeldExport::Room(std::size_t size)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size) {
        Block block;
        block.capacity = std::max(kBlockSize, size);
        block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
        m_blocks.push_back(std::move(block));
    }
    return m_blocks.back();
}

char* HeldExport::BeginWrite(std::size_t size)
{
    Block& block = Room(size);
    return block.bytes.get() + block.used;
}

void HeldExport::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        Block& block = Room(1);
        const std::size_t size = std::min(bytes.size(), block.capacity - block.used);
        std::memcpy(block.bytes.get() + block.used, bytes.data(), size);
        block.used += size;
        bytes.remove_prefix(size);
    }
}

void HeldExport::EndFile(const ExportCounters& counts, PassReport report)
{
    File file;
    file.endBlock = m_blocks.empty() ? 0 : m_blocks.size() - 1;
    file.endUsed = m_blocks.empty() ? 0 : m_blocks.back().used;
    file.counts = counts;
    m_reportEntries += report.Kept();
    report.ShrinkToFit();
    file.report = std::move(report);
    m_files.push_back(std::move(file));
}

HeldExport::Outcome HeldExport::WriteOut(const std::vector<ExportWorkItem>& workList,
                                         std::span<const LeftOutRecord> leaveOut,
                                         SpeedCameraTextWriter& writer, ExportCounters& counters,
                                         PassReport& report, const std::function<bool()>& stop,
                                         std::string& path)
{
    // Each file's part of leaveOut.
    std::vector<std::span<const LeftOutRecord>> leaves(m_files.size());
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        std::size_t n = 0;
        while (n < leaveOut.size() && leaveOut[n].file == i)
            ++n;
        leaves[i] = leaveOut.first(n);
        leaveOut = leaveOut.subspan(n);
    }
    // The reports and counters of every file first, so that nothing is written when they
    // cannot be put together.
    LineTexts texts;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (stop())
            return Outcome::Stopped;
        File& file = m_files[i];
        const std::string& filePath = workList[i].path;
        const std::span<const LeftOutRecord> leave = leaves[i];

        // The report: the skipped lines and those left out in line order. A file whose report
        // kept only some of its lines can be told apart only when nothing of it is kept any
        // more and the total of those left out stands already.
        if (leave.empty()) {
            report.Append(file.report);
        } else if (file.report.Count() != file.report.Kept()) {
            // Only totals count any more: the order of the reasons first seen here is known
            // unless both the total of those left out and another are new.
            const auto& totals = report.Totals();
            const auto known = [&totals](std::string_view reason) {
                return std::any_of(totals.begin(), totals.end(),
                                   [reason](const auto& t) { return t.first == reason; });
            };
            const auto& own = file.report.Totals();
            const bool ordered = known(kLeftOutReasonKind) ||
                                 std::all_of(own.begin(), own.end(),
                                             [&known](const auto& t) { return known(t.first); });
            if (!report.Full() || !ordered)
                return Outcome::NotExact;
            report.Append(file.report);
            for (const LeftOutRecord& r : leave)
                report.AddUnder(kLeftOutReasonKind, filePath, r.line, r.reason, {});
        } else {
            const std::vector<PassReportEntry> entries = file.report.Entries();
            bool opened = false;
            std::size_t e = 0;
            for (const LeftOutRecord& r : leave) {
                for (; e < entries.size() && entries[e].line < r.line; ++e)
                    report.Add(filePath, entries[e].line, entries[e].reason, entries[e].text);
                std::string_view text;
                if (!report.Full()) {
                    if (!opened && !(opened = texts.Open(filePath))) {
                        path = filePath;
                        return Outcome::CameraFileNotRead;
                    }
                    if (!texts.Text(r.line, text)) {
                        path = filePath;
                        return Outcome::CameraFileNotRead;
                    }
                }
                report.AddUnder(kLeftOutReasonKind, filePath, r.line, r.reason, text);
            }
            for (; e < entries.size(); ++e)
                report.Add(filePath, entries[e].line, entries[e].reason, entries[e].text);
        }
        file.report = PassReport{};

        PerType<std::int64_t> left{};
        for (const LeftOutRecord& r : leave)
            ++left[static_cast<std::size_t>(r.type)];
        for (const int t : CameraTypes()) {
            AddCount(counters.camerasExported[t],
                     std::int64_t{file.counts.camerasExported[t]} - left[t]);
            AddCount(counters.camerasSkipped[t], file.counts.camerasSkipped[t]);
            AddCount(counters.camerasLeftOut[t],
                     std::int64_t{file.counts.camerasLeftOut[t]} + left[t]);
        }
    }

    std::size_t startBlock = 0;
    std::size_t startUsed = 0;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (stop())
            return Outcome::Stopped;
        const File& file = m_files[i];
        RecordWriter records(writer, leaves[i]);
        for (std::size_t b = startBlock; b <= file.endBlock && b < m_blocks.size(); ++b) {
            const char* bytes = m_blocks[b].bytes.get();
            const std::size_t from = b == startBlock ? startUsed : 0;
            const std::size_t to = b == file.endBlock ? file.endUsed : m_blocks[b].used;
            if (to > from)
                records.Bytes(bytes + from, bytes + to);
        }
        startBlock = file.endBlock;
        startUsed = file.endUsed;
        // A block all written goes at once: the memory held shrinks as the file grows.
        for (std::size_t b = 0; b < startBlock; ++b)
            m_blocks[b] = Block{};
        if (writer.Failed())
            return Outcome::Written;
    }
    return Outcome::Written;
}

} // namespace rq
