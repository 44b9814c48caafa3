// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportPass.h"

#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "export/CameraRecordRules.h"
#include "export/ExportSkipReport.h"
#include "export/HeldExport.h"
#include "export/OrderedExportWorkers.h"
#include "formats/CameraAsciiFormat.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/AsciiText.h"
#include "platform/PaddedScan.h"
#include "platform/ReadAheadTextReader.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace rq {

namespace {

void Count(std::int32_t& counter)
{
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

// The LF bytes in [p, end), 16 at a time where the processor allows.
std::uint64_t CountLineEnds(const char* p, const char* end)
{
    std::uint64_t count = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        count += static_cast<unsigned>(
            std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))));
    }
#endif
    for (; p < end; ++p)
        count += *p == '\n';
    return count;
}

// Before the i-th of n files (from 1), with the cameras exported so far.
void ReportProgress(const JobProgressCallback& progress, std::size_t current, std::size_t total,
                    const ExportCounters& counters)
{
    if (!progress)
        return;
    std::int64_t cameras = 0;
    for (const int t : CameraTypes())
        cameras += counters.camerasExported[t];
    progress(
        JobProgress{static_cast<std::int64_t>(current), static_cast<std::int64_t>(total), cameras});
}

// Everything one camera file's lines need, set up once for the whole pass (for each worker
// thread when there are several). Sink: where the records go, SpeedCameraTextWriter or a
// worker's chunks, through BeginWrite / EndWrite.
template <class Sink> struct LineContext
{
    LineContext(const TypeNameMatcher& m, const cSettingsClass& s, ExportCounters& c, Sink& w)
        : matcher(m), sourceStructure(s.SourceStructure()), counters(c), writer(w), settings(&s),
          directions(HasDirections(sourceStructure)),
          swapDirections(SwapsDirections(sourceStructure))
    {
    }

    // Starts the lines of a camera file of this type and speed.
    void StartFile(int type, std::string_view speedText)
    {
        fileType = type;
        speed.assign(speedText);
        speedSize = speedText.size();
        speed.append(kScanPadding, '\0');
        // ",T,SPEED," with T filled in per record.
        tailSize = speedSize + 4;
        shortTail = tailSize <= kTailRoom;
        std::memset(tail, 0, sizeof tail);
        if (shortTail) {
            tail[0] = ',';
            tail[2] = ',';
            std::memcpy(tail + 3, speedText.data(), speedSize);
            tail[3 + speedSize] = ',';
        }
    }

    // Where the file's skipped lines are noted, by the file's path.
    void StartReport(PassReport* into, std::string_view filePath)
    {
        report = into;
        path = filePath;
        linesBefore = 0;
    }

    // The lines of a block are counted only up to the last skipped one as they come, and the
    // rest at its end: a pass without skipped lines pays one count of line ends per block.
    void StartBlock(std::string_view block)
    {
        blockBegin = block.data();
        blockEnd = block.data() + block.size();
        counted = blockBegin;
    }
    void EndBlock()
    {
        linesBefore += CountLineEnds(counted, blockEnd);
        counted = blockEnd;
    }

    // A skipped line (or one at 0,0), of which `inLine` points into the text: its number, reason
    // and text go into the report. Rare, so kept out of the line loops.
    [[gnu::noinline, gnu::cold]] void NoteSkipped(const char* inLine)
    {
        if (!report)
            return;
        const char* start = inLine;
        while (start > blockBegin && start[-1] != '\n')
            --start;
        const auto* lineEnd = static_cast<const char*>(
            std::memchr(inLine, '\n', static_cast<std::size_t>(blockEnd - inLine)));
        const char* end = lineEnd ? lineEnd : blockEnd;
        if (end > start && end[-1] == '\r')
            --end;
        linesBefore += CountLineEnds(counted, start);
        counted = start;
        const std::string_view line(start, static_cast<std::size_t>(end - start));
        std::string_view reason = ExportSkipReason(line, *settings, scratch);
        if (reason.empty())
            reason = "skipped";
        report->Add(path, linesBefore + 1, reason, line);
    }

    // A line the export would write, left out as asked: counted under its type and noted
    // with its own reason.
    [[gnu::noinline, gnu::cold]] void NoteLeftOut(const ExportLeftOutLine& entry, int type,
                                                  std::string_view line)
    {
        ++leftOut[static_cast<std::size_t>(type)];
        if (report)
            report->AddUnder(kLeftOutReasonKind, path, entry.line, entry.reason, line);
    }

    // A camera the export writes, handed on by a held pass (lineAt: a point inside its line).
    void Hold(const char* lineAt, int type, std::string_view x, std::string_view y,
              std::string_view dirType, std::string_view direction)
    {
        linesBefore += CountLineEnds(counted, lineAt);
        counted = lineAt;
        held.push_back({linesBefore + 1, type, x, y, dirType, direction});
        // Handed on in small batches: a block's worth would be memory for nothing.
        if (held.size() == kHeldBatch) {
            holder->Take(holderFile, held);
            held.clear();
        }
    }
    static constexpr std::size_t kHeldBatch = 256;

    // The counts of the lines since the last call, into the export counters (which stop at
    // their largest value), and a held pass's cameras of the block handed on.
    void Flush()
    {
        if (holder && !held.empty()) {
            holder->Take(holderFile, held);
            held.clear();
        }
        for (const int t : CameraTypes()) {
            Add(counters.camerasExported[t], exported[t]);
            Add(counters.camerasSkipped[t], skipped[t]);
            Add(counters.camerasLeftOut[t], leftOut[t]);
            exported[t] = 0;
            skipped[t] = 0;
            leftOut[t] = 0;
        }
    }

    static void Add(std::int32_t& counter, std::uint64_t count)
    {
        constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
        const std::int64_t sum = counter + static_cast<std::int64_t>(std::min<std::uint64_t>(
                                               count, static_cast<std::uint64_t>(kMax)));
        counter = static_cast<std::int32_t>(std::min(sum, kMax));
    }

    const TypeNameMatcher& matcher;
    SourceStructure sourceStructure;
    ExportCounters& counters;
    Sink& writer;
    // The report of skipped lines and where the count of the file's lines stands.
    const cSettingsClass* settings = nullptr;
    PassReport* report = nullptr;
    std::string_view path;
    const char* blockBegin = nullptr;
    const char* blockEnd = nullptr;
    const char* counted = nullptr;
    std::uint64_t linesBefore = 0;
    std::string scratch;
    CameraLineFields fields;
    // Counts not yet in `counters`, by type: one add per line, no test for the largest value.
    PerType<std::uint64_t> exported{};
    PerType<std::uint64_t> skipped{};
    PerType<std::uint64_t> leftOut{};
    // The lines of this file still to be left out, in line order.
    std::span<const ExportLeftOutLine> leaveOut;
    // A held pass: who gets the cameras, this file's place in the work list, and the cameras
    // of the block so far (their views into the block).
    HeldLeaveOut* holder = nullptr;
    std::size_t holderFile = 0;
    std::vector<HeldCamera> held;
    // The file's type and its speed text, followed by padding for CopyPadded.
    int fileType = 0;
    std::string speed;
    std::size_t speedSize = 0;
    // Room for the tail of the common records; a longer speed text (which a file name never
    // gives) takes the general record building.
    static constexpr std::size_t kTailRoom = 32;
    char tail[kTailRoom + kScanPadding] = {};
    std::size_t tailSize = 0;
    bool shortTail = false;
    // DirType and Direction come from the fields 4 and 5, swapped for SourceStructure 3.
    bool directions = false;
    bool swapDirections = false;
    // Cameras of one file often share their name (the text import gives every camera of a
    // file the same one); the last answer is kept for names that fit.
    static constexpr std::size_t kNameRoom = 64;
    alignas(32) char lastName[kNameRoom + kScanPadding] = {};
    std::size_t lastNameSize = kNameRoom + 1; // nothing kept yet
    int lastMatch = 0;
};

template <class Sink> int TypeOfName(std::string_view name, LineContext<Sink>& context)
{
    if (name.size() == context.lastNameSize &&
        std::memcmp(name.data(), context.lastName, name.size()) == 0)
        return context.lastMatch;
    const int match = context.matcher.MatchPadded(name);
    if (name.size() <= context.kNameRoom) {
        // Padded copy: a library call per name would cost more than the copy.
        CopyPadded(context.lastName, name.data(), name.size());
        context.lastNameSize = name.size();
        context.lastMatch = match;
    }
    return match;
}

using record_detail::kZeroField;

// Writes the record of an exported line, or counts a skipped one and notes it in the report
// (lineAt: a point inside the line).
template <class Sink>
void ApplyDecision(const CameraRecordDecision& d, const char* lineAt, LineContext<Sink>& context)
{
    const auto t = static_cast<std::size_t>(d.type);
    if (d.verdict == CameraRecordDecision::Verdict::Skipped) {
        ++context.skipped[t];
        context.NoteSkipped(lineAt);
        return;
    }
    if (d.verdict == CameraRecordDecision::Verdict::Zero) {
        context.NoteSkipped(lineAt);
        return;
    }
    if (d.verdict != CameraRecordDecision::Verdict::Exported)
        return;
    const std::string_view x = d.x;
    const std::string_view y = d.y;
    // X,Y,T,SPEED,DirType,Direction CR LF, and room for the last padded copy.
    const std::size_t size = x.size() + y.size() + context.speedSize + d.dirType.size() +
                             d.direction.size() + 8 + kScanPadding;
    char* out = context.writer.BeginWrite(size);
    out = CopyPadded(out, x.data(), x.size());
    *out++ = ',';
    out = CopyPadded(out, y.data(), y.size());
    out[0] = ',';
    out[1] = static_cast<char>('0' + t);
    out[2] = ',';
    out = CopyPadded(out + 3, context.speed.data(), context.speedSize);
    *out++ = ',';
    out = CopyPadded(out, d.dirType.data(), d.dirType.size());
    *out++ = ',';
    out = CopyPadded(out, d.direction.data(), d.direction.size());
    out[0] = '\r';
    out[1] = '\n';
    context.writer.EndWrite(out + 2);
    ++context.exported[t];
    if (context.holder)
        context.Hold(lineAt, d.type, x, y, d.dirType, d.direction);
}

// A line of another shape (trimmed, not empty, no comment), by the general splitting rule.
template <class Sink> void ExportOtherLine(std::string_view line, LineContext<Sink>& context)
{
    ApplyDecision(DecideOtherCameraLine(
                      line, context.fields, context.fileType, context.sourceStructure,
                      [&context](std::string_view name) { return TypeOfName(name, context); }),
                  line.data(), context);
}

template <class Sink>
void ExportScannedLine(const ScannedCameraLine& line, LineContext<Sink>& context)
{
    ApplyDecision(DecideScannedCameraLine(
                      line, context.fields, context.fileType, context.sourceStructure,
                      [&context](std::string_view name) { return TypeOfName(name, context); }),
                  line.line.data(), context);
}

// Every line of a block by the general rules and record building.
template <class Sink> void ExportLinesByRules(std::string_view block, LineContext<Sink>& context)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    ScannedCameraLine line;
    while (p < end) {
        p = ScanCameraLine(p, end, line);
        ExportScannedLine(line, context);
    }
}

#if defined(__SSE2__)

using scan_detail::LineLayout;

// A line that is not of the common shape (or whose record the common path does not write),
// by the general rules. Returns the next line.
template <class Sink>
const char* ExportLineByRules(const char* p, const char* end, LineContext<Sink>& context)
{
    ScannedCameraLine line;
    const char* next = ScanCameraLine(p, end, line);
    ExportScannedLine(line, context);
    return next;
}

// The largest record the common shape gives: X and Y below 32 bytes each, copied 32 bytes at a
// time, the tail 32, the direction fields 16 each, CR LF.
constexpr std::size_t kCommonRecordRoom = 160;

// A line of the common shape (so the line lies within its 64 bytes, the number fields within
// the first 32): its record, written with a fixed number of copies, or the counter it reaches.
// The record is written before the name is searched (it is passed on only after), so that
// little has to be kept across that call. Always inlined, so that the layout stays in
// registers. sameBytes: the name's first bytes (as many as the last name kept has) are those
// of the last name.
template <class Sink>
[[gnu::always_inline]] inline void ExportCommonLine(const LineLayout& l, const char* p,
                                                    LineContext<Sink>& context, bool sameBytes)
{
    char* out = context.writer.BeginWrite(kCommonRecordRoom);
    const unsigned xSize = l.xSize;
    const unsigned ySize = l.ySize;
    std::memcpy(out, p + l.x, 32);
    out[xSize] = ',';
    std::memcpy(out + xSize + 1, p + l.y, 32);
    out += xSize + 1 + ySize;
    std::memcpy(out, context.tail, context.kTailRoom);
    char* const type = out + 1;
    out += context.tailSize;
    // DirType and Direction from the line for the layouts that have them, else "0,0".
    const bool directions = l.five & context.directions;
    const bool swapped = context.swapDirections;
    const unsigned firstFrom = swapped ? l.dir5 : l.dir4;
    const unsigned firstSize = swapped ? l.dir5Size : l.dir4Size;
    const unsigned secondFrom = swapped ? l.dir4 : l.dir5;
    const unsigned secondSize = swapped ? l.dir4Size : l.dir5Size;
    const char* const first = directions ? p + firstFrom : kZeroField;
    const char* const second = directions ? p + secondFrom : kZeroField;
    const unsigned size1 = directions ? firstSize : 1;
    const unsigned size2 = directions ? secondSize : 1;
    std::memcpy(out, first, 16);
    out[size1] = ',';
    out += size1 + 1;
    std::memcpy(out, second, 16);
    out += size2;
    std::memcpy(out, "\r\n", 2);
    out += 2;

    const char* name = p + l.name;
    const unsigned nameSize = l.nameSize;
    int matched = context.lastMatch;
    if (nameSize != context.lastNameSize || !sameBytes) [[unlikely]] {
        matched = context.matcher.MatchPadded(std::string_view(name, nameSize));
        // The line and the reader's padding hold 64 bytes from the name on.
        std::memcpy(context.lastName, name, context.kNameRoom);
        context.lastNameSize = nameSize;
        context.lastMatch = matched;
    }
    const auto t = static_cast<std::size_t>(CameraTypeOf(matched, context.fileType));
    if (!l.valid) [[unlikely]] {
        // A camera at 0,0 is not counted, but the report names it (as "coordinates 0,0").
        if (!AreZeroCoordinates(std::string_view(p + l.x, xSize), std::string_view(p + l.y, ySize)))
            ++context.skipped[t];
        context.NoteSkipped(p + l.x);
        return;
    }
    *type = static_cast<char>('0' + t);
    context.writer.EndWrite(out);
    ++context.exported[t];
    if (context.holder)
        context.Hold(p, static_cast<int>(t), std::string_view(p + l.x, xSize),
                     std::string_view(p + l.y, ySize), std::string_view(first, size1),
                     std::string_view(second, size2));
}

// Whether the `size` bytes at name are those at kept (size < 64; 64 bytes readable at both).
inline bool SameBytesNarrow(const char* name, const char* kept, std::size_t size)
{
    std::uint64_t equal = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + 16 * i));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(kept + 16 * i));
        equal |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))}
                 << (16 * i);
    }
    return (~equal & scan_detail::Below(static_cast<unsigned>(size))) == 0;
}

// Every line of a run of whole lines from TextReader::ReadBlock.
template <class Sink> void ExportLines(std::string_view block, LineContext<Sink>& context)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        const LineLayout layout = scan_detail::LayoutOf(scan_detail::MasksOf(p), p, end);
        if (layout.kind == LineLayout::Kind::Common) [[likely]] {
            ExportCommonLine(
                layout, p, context,
                SameBytesNarrow(p + layout.name, context.lastName, context.lastNameSize));
            p = layout.next;
        } else if (layout.kind == LineLayout::Kind::Nothing) {
            p = layout.next;
        } else if (layout.kind == LineLayout::Kind::Other) {
            ExportOtherLine(scan_detail::View(p + layout.first, p + layout.end), context);
            p = layout.next;
        } else {
            p = ExportLineByRules(p, end, context);
        }
    }
}

#else

template <class Sink> void ExportLines(std::string_view block, LineContext<Sink>& context)
{
    ExportLinesByRules(block, context);
}

#endif

#if defined(RQ_WIDE_LINE_SCAN)

[[gnu::always_inline, RQ_WIDE_TARGET]] inline bool SameBytesWide(const char* name, const char* kept,
                                                                 std::size_t size)
{
    const __m256i low =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(name)),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(kept)));
    const __m256i high =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(name + 32)),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(kept + 32)));
    const std::uint64_t equal =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32 |
        static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    return (~equal & scan_detail::Below(static_cast<unsigned>(size))) == 0;
}

// ExportLines with the AVX2 line scan. The loop stands here twice because the AVX2 scan can
// only be inlined into a function built for the same instructions.
template <class Sink>
[[RQ_WIDE_TARGET]] void ExportLinesWide(std::string_view block, LineContext<Sink>& context)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        const LineLayout layout = scan_detail::LayoutOf(scan_detail::WideMasksOf(p), p, end);
        if (layout.kind == LineLayout::Kind::Common) [[likely]] {
            ExportCommonLine(
                layout, p, context,
                SameBytesWide(p + layout.name, context.lastName, context.lastNameSize));
            p = layout.next;
        } else if (layout.kind == LineLayout::Kind::Nothing) {
            p = layout.next;
        } else if (layout.kind == LineLayout::Kind::Other) {
            ExportOtherLine(scan_detail::View(p + layout.first, p + layout.end), context);
            p = layout.next;
        } else {
            p = ExportLineByRules(p, end, context);
        }
    }
}
#endif

// Every line of a block, by the fastest way the file's speed text and the processor allow.
template <class Sink>
void ExportBlockLines(std::string_view block, LineContext<Sink>& context,
                      [[maybe_unused]] bool wide)
{
    if (!context.shortTail)
        ExportLinesByRules(block, context);
#if defined(RQ_WIDE_LINE_SCAN)
    else if (wide)
        ExportLinesWide(block, context);
#endif
    else
        ExportLines(block, context);
}

template <class Sink>
void ExportRun(const char* begin, const char* end, LineContext<Sink>& context, bool wide)
{
    const std::string_view run(begin, static_cast<std::size_t>(end - begin));
    context.StartBlock(run);
    ExportBlockLines(run, context, wide);
    context.EndBlock();
}

// A block of a file with lines to leave out: the runs of lines between them go the usual way,
// so that every other record is written byte for byte as without; each line to leave out is
// decided first and left out only when the export would write it.
template <class Sink>
[[gnu::noinline]] void ExportBlockLeavingOut(std::string_view block, LineContext<Sink>& context,
                                             bool wide)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    std::uint64_t line = context.linesBefore + 1; // the number of the line at p
    std::span<const ExportLeftOutLine>& leave = context.leaveOut;
    while (!leave.empty() && p < end) {
        const std::uint64_t wanted = leave.front().line;
        if (wanted < line) {
            leave = leave.subspan(1);
            continue;
        }
        const char* at = p;
        for (std::uint64_t n = line; n < wanted && at < end; ++n) {
            const auto* lf =
                static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            at = lf ? lf + 1 : end;
        }
        if (at >= end)
            break; // in a later block
        const auto* lf =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char* const next = lf ? lf + 1 : end;
        ScannedCameraLine scanned;
        ScanCameraLine(at, next, scanned);
        const CameraRecordDecision d = DecideScannedCameraLine(
            scanned, context.fields, context.fileType, context.sourceStructure,
            [&context](std::string_view name) { return TypeOfName(name, context); });
        if (d.verdict == CameraRecordDecision::Verdict::Exported) {
            if (at > p)
                ExportRun(p, at, context, wide);
            const char* textEnd = lf ? lf : end;
            if (textEnd > at && textEnd[-1] == '\r')
                --textEnd;
            context.NoteLeftOut(leave.front(), d.type,
                                std::string_view(at, static_cast<std::size_t>(textEnd - at)));
            context.linesBefore += lf ? 1 : 0;
            p = next;
        } else {
            ExportRun(p, next, context, wide);
            p = next;
        }
        line = wanted + 1;
        leave = leave.subspan(1);
    }
    if (p < end)
        ExportRun(p, end, context, wide);
}

template <class Sink>
void ExportBlock(std::string_view block, LineContext<Sink>& context, bool wide)
{
    if (!context.leaveOut.empty()) [[unlikely]] {
        ExportBlockLeavingOut(block, context, wide);
        return;
    }
    context.StartBlock(block);
    ExportBlockLines(block, context, wide);
    context.EndBlock();
}

// The lines to leave out of each file of the work list (none for each without).
using LeaveOutByFile = std::vector<std::span<const ExportLeftOutLine>>;

LeaveOutByFile LeaveOutOf(const std::vector<ExportLeftOutLine>* leaveOut, std::size_t files)
{
    LeaveOutByFile byFile(files);
    if (!leaveOut)
        return byFile;
    const std::vector<ExportLeftOutLine>& lines = *leaveOut;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j < lines.size() && lines[j].file == lines[i].file)
            ++j;
        if (lines[i].file < files)
            byFile[lines[i].file] = std::span(lines).subspan(i, j - i);
        i = j;
    }
    return byFile;
}

std::span<const ExportLeftOutLine> LeaveOutOfFile(const LeaveOutByFile& byFile, std::size_t file)
{
    return file < byFile.size() ? byFile[file] : std::span<const ExportLeftOutLine>{};
}

ExportPassResult Fail(FailureKind kind, const std::string& path)
{
    ExportPassResult result;
    result.failure = Failure{kind, path};
    return result;
}

bool KnownType(const ExportWorkItem& item)
{
    return item.fileType >= 1 && item.fileType <= 5;
}

// The camera files in memory one after another, as ReadAheadTextReader gives the files.
class InMemoryInTurn
{
public:
    InMemoryInTurn(const ExportFilesInMemory& files, const std::vector<ExportWorkItem>& items)
        : m_files(files), m_items(items)
    {
    }
    bool OpenNext()
    {
        if (m_failed || m_next >= m_items.size() || m_next >= m_files.cameraFiles.size())
            return Fail();
        m_reader.OpenBytes(m_files.cameraFiles[m_next], m_items[m_next].path);
        ++m_next;
        return true;
    }
    bool ReadBlock(std::string_view& block) { return m_reader.ReadBlock(block); }
    bool Failed() const { return m_failed || m_reader.Failed(); }

private:
    bool Fail()
    {
        m_failed = true;
        return false;
    }

    const ExportFilesInMemory& m_files;
    const std::vector<ExportWorkItem>& m_items;
    TextReader m_reader;
    std::size_t m_next = 0;
    bool m_failed = false;
};

// Opens the worker's reader on the camera file, in memory or on disk.
bool OpenCameraFile(TextReader& reader, const ExportFilesInMemory* inMemory, std::size_t file,
                    const std::string& path)
{
    if (!inMemory)
        return reader.Open(path);
    if (file >= inMemory->cameraFiles.size())
        return false;
    reader.OpenBytes(inMemory->cameraFiles[file], path);
    return true;
}

// The files one after another on this thread, read ahead by the reader's own thread (or from
// memory).
template <class Reader>
ExportPassResult ExportInTurn(const ExportRequest& request, ExportPassResult& found,
                              const JobProgressCallback& progress, const TypeNameMatcher& matcher,
                              SpeedCameraTextWriter& writer, const std::function<bool()>& stop,
                              const LeaveOutByFile& leaveOut, Reader& reader)
{
    const std::string& target = request.target;
    LineContext context(matcher, *request.settings, found.counters, writer);
    std::string_view block;
    const bool wide = WideLineScanAvailable();
    const std::size_t total = request.workList.size();
    for (std::size_t i = 0; i < total; ++i) {
        ReportProgress(progress, i + 1, total, found.counters);
        const ExportWorkItem& item = request.workList[i];
        if (!KnownType(item) || !reader.OpenNext())
            return Fail(FailureKind::NotRead, item.path);
        Count(found.counters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
        context.StartFile(item.fileType, item.speedText);
        context.StartReport(&found.report, item.path);
        context.leaveOut = LeaveOutOfFile(leaveOut, i);
        while (reader.ReadBlock(block)) {
            if (stop())
                return Fail(FailureKind::Stopped, target);
            ExportBlock(block, context, wide);
            context.Flush();
        }
        if (reader.Failed())
            return Fail(FailureKind::NotRead, item.path);
        if (writer.Failed())
            return Fail(FailureKind::NotWritten, target);
    }
    return {};
}

// ExportInTurn for a held pass: every file's records, counts and report into held.
ExportPassResult HoldInTurn(const ExportRequest& request, ExportPassResult& found,
                            const JobProgressCallback& progress, const TypeNameMatcher& matcher,
                            HeldExport& held, const std::function<bool()>& stop)
{
    const std::string& target = request.target;
    std::vector<std::string> paths;
    paths.reserve(request.workList.size());
    for (const ExportWorkItem& item : request.workList)
        paths.push_back(item.path);
    ReadAheadTextReader reader(std::move(paths));
    std::string_view block;
    const bool wide = WideLineScanAvailable();
    const std::size_t total = request.workList.size();
    for (std::size_t i = 0; i < total; ++i) {
        ReportProgress(progress, i + 1, total, found.counters);
        const ExportWorkItem& item = request.workList[i];
        if (!KnownType(item) || !reader.OpenNext())
            return Fail(FailureKind::NotRead, item.path);
        Count(found.counters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
        ExportCounters counts;
        PassReport report;
        report.KeepEntries(held.ReportEntries() < PassReport::kMostEntries);
        LineContext context(matcher, *request.settings, counts, held);
        context.StartFile(item.fileType, item.speedText);
        context.StartReport(&report, item.path);
        context.holder = request.options.heldLeaveOut.get();
        context.holderFile = i;
        while (reader.ReadBlock(block)) {
            if (stop())
                return Fail(FailureKind::Stopped, target);
            ExportBlock(block, context, wide);
            context.Flush();
        }
        if (reader.Failed())
            return Fail(FailureKind::NotRead, item.path);
        held.EndFile(counts, std::move(report));
        context.holder->EndFile(i);
    }
    return {};
}

// The files parsed on worker threads, their records written here in work-list order: the
// same bytes, counts and failures as ExportInTurn, and the same progress calls on this thread.
// Nothing when no worker thread could be started.
std::optional<ExportPassResult> ExportOnWorkers(
    const ExportRequest& request, ExportPassResult& found, const JobProgressCallback& progress,
    const TypeNameMatcher& matcher, SpeedCameraTextWriter& writer, std::size_t workers,
    const std::function<bool()>& stop, const LeaveOutByFile& leaveOut, HeldExport* held = nullptr)
{
    HeldLeaveOut* const holder = held ? request.options.heldLeaveOut.get() : nullptr;
    using Workers = OrderedExportWorkers;
    const std::string& target = request.target;
    const std::vector<ExportWorkItem>& items = request.workList;
    const cSettingsClass& settings = *request.settings;
    const bool wide = WideLineScanAvailable();
    std::vector<TextReader> readers(workers);
    const ExportFilesInMemory* inMemory = request.options.inMemory.get();
    std::atomic<bool> reportFull = false;
    const auto exportFile = [&](std::size_t worker, std::size_t file, Workers::Sink& sink,
                                Workers::Outcome& outcome) {
        const ExportWorkItem& item = items[file];
        TextReader& reader = readers[worker];
        if (!KnownType(item) || !OpenCameraFile(reader, inMemory, file, item.path))
            return;
        outcome.opened = true;
        LineContext context(matcher, settings, outcome.counts, sink);
        context.StartFile(item.fileType, item.speedText);
        // Once the pass's report is full, a later file's lines are only counted.
        outcome.report.KeepEntries(!reportFull.load(std::memory_order_relaxed));
        context.StartReport(&outcome.report, item.path);
        context.leaveOut = LeaveOutOfFile(leaveOut, file);
        context.holder = holder;
        context.holderFile = file;
        std::string_view block;
        while (!sink.Stopped() && reader.ReadBlock(block)) {
            ExportBlock(block, context, wide);
            context.Flush();
        }
        outcome.readFailed = reader.Failed();
        // The outcome may wait a while for its turn.
        outcome.report.ShrinkToFit();
        reader.Close();
    };
    // Declared after the readers, so that its threads are joined before they go.
    Workers pool(items.size(), exportFile);
    if (pool.Start(workers, request.options.threads.get()) == 0)
        return std::nullopt;
    // Once stopped, the rest of the file being taken is passed over.
    bool stopped = false;
    const auto write = [&writer, &stop, &stopped, held](std::string_view bytes) {
        if (stopped || (stopped = stop()))
            return;
        if (held) {
            held->Append(bytes);
            return;
        }
        char* out = writer.BeginWrite(bytes.size());
        std::memcpy(out, bytes.data(), bytes.size());
        writer.EndWrite(out + bytes.size());
    };
    ExportCounters& counters = found.counters;
    const std::size_t total = items.size();
    for (std::size_t i = 0; i < total; ++i) {
        ReportProgress(progress, i + 1, total, counters);
        const ExportWorkItem& item = items[i];
        if (!KnownType(item))
            return Fail(FailureKind::NotRead, item.path);
        if (!stopped)
            stopped = stop();
        if (stopped)
            return Fail(FailureKind::Stopped, target);
        Workers::Outcome outcome = pool.Take(i, write);
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if (stopped)
            return Fail(FailureKind::Stopped, target);
        if (!outcome.opened)
            return Fail(FailureKind::NotRead, item.path);
        const auto type = static_cast<std::size_t>(item.fileType);
        Count(counters.filesProcessed[type]);
        if (held) {
            if (outcome.readFailed)
                return Fail(FailureKind::NotRead, item.path);
            held->EndFile(outcome.counts, std::move(outcome.report));
            holder->EndFile(i);
            // Entries of later files could only follow a full report.
            if (held->ReportEntries() >= PassReport::kMostEntries)
                reportFull.store(true, std::memory_order_relaxed);
            continue;
        }
        for (const int t : CameraTypes()) {
            LineContext<Workers::Sink>::Add(
                counters.camerasExported[t],
                static_cast<std::uint64_t>(outcome.counts.camerasExported[t]));
            LineContext<Workers::Sink>::Add(
                counters.camerasSkipped[t],
                static_cast<std::uint64_t>(outcome.counts.camerasSkipped[t]));
            LineContext<Workers::Sink>::Add(
                counters.camerasLeftOut[t],
                static_cast<std::uint64_t>(outcome.counts.camerasLeftOut[t]));
        }
        if (outcome.readFailed)
            return Fail(FailureKind::NotRead, item.path);
        found.report.Append(outcome.report);
        if (found.report.Full())
            reportFull.store(true, std::memory_order_relaxed);
        if (writer.Failed())
            return Fail(FailureKind::NotWritten, target);
    }
    return ExportPassResult{};
}

// The held pass: every file read once and held, the cameras to leave out decided, then the
// records written without them. Nothing when the reports cannot be put together in line order;
// `again` then holds the lines to leave out, for the pass that leaves them out as it reads.
std::optional<ExportPassResult>
HoldAndWrite(const ExportRequest& request, ExportPassResult& found,
             const JobProgressCallback& progress, const TypeNameMatcher& matcher,
             SpeedCameraTextWriter& writer, std::size_t workers, const std::function<bool()>& stop,
             const std::stop_token& stopToken,
             std::shared_ptr<const std::vector<ExportLeftOutLine>>& again)
{
    const std::string& target = request.target;
    HeldExport held;
    std::optional<ExportPassResult> read;
    const LeaveOutByFile none(request.workList.size());
    if (workers > 0)
        read =
            ExportOnWorkers(request, found, progress, matcher, writer, workers, stop, none, &held);
    if (!read)
        read = HoldInTurn(request, found, progress, matcher, held, stop);
    if (!read->Succeeded())
        return read;
    std::optional<std::vector<LeftOutRecord>> leave =
        request.options.heldLeaveOut->Decide(stopToken, stop);
    if (!leave)
        return Fail(FailureKind::Stopped, target);
    std::string path;
    switch (
        held.WriteOut(request.workList, *leave, writer, found.counters, found.report, stop, path)) {
    case HeldExport::Outcome::Written:
        if (writer.Failed())
            return Fail(FailureKind::NotWritten, target);
        return ExportPassResult{};
    case HeldExport::Outcome::Stopped:
        return Fail(FailureKind::Stopped, target);
    case HeldExport::Outcome::CameraFileNotRead:
        return Fail(FailureKind::NotRead, path);
    case HeldExport::Outcome::NotExact:
        break;
    }
    auto lines = std::make_shared<std::vector<ExportLeftOutLine>>();
    lines->reserve(leave->size());
    for (LeftOutRecord& r : *leave)
        lines->push_back({r.file, r.line, std::move(r.reason)});
    again = std::move(lines);
    return std::nullopt;
}

std::size_t WorkerCount(const ExportPassOptions& options, std::size_t files)
{
    if (options.workers >= 0)
        return std::min(static_cast<std::size_t>(options.workers), files);
    return ExportWorkerCount(files);
}

} // namespace

ExportRequest MakeExportRequest(const AppState& state, std::string target,
                                ExportPassOptions options)
{
    ExportRequest request;
    request.settings = state.settings;
    request.workList = state.exportWorkList;
    request.target = std::move(target);
    request.mode = state.exportMode;
    request.options = std::move(options);
    return request;
}

ExportPassResult RunExportPass(const ExportRequest& request, std::stop_token stopToken,
                               const JobProgressCallback& progress)
{
    const std::string& target = request.target;
    const ExportPassOptions& options = request.options;
    const std::function<bool()> stop = [&stopToken, &options] {
        return stopToken.stop_requested() || (options.interrupted && options.interrupted());
    };
    ExportPassResult found;
    SpeedCameraTextWriter writer;
    const bool append = request.mode == ExportMode::AppendToFile;
    const ExportLayout layout = options.layout.value_or(request.settings->ExportLayout());
    Status opened;
    if (ExportFilesInMemory* inMemory = options.inMemory.get(); !inMemory)
        opened = append ? writer.OpenForAppend(target) : writer.Create(target, layout);
    else if (append)
        writer.OpenForAppendIn(inMemory->target, target);
    else
        writer.CreateIn(inMemory->target, target, layout);
    if (!opened) {
        const bool busy = opened.Is(FailureKind::Busy);
        found.failure = Failure{busy ? FailureKind::Busy : FailureKind::NotOpened, target,
                                opened.Error().detail};
        return found;
    }

    std::optional<TypeNameMatcher> prepared;
    if (!options.matcher)
        prepared.emplace(request.settings->TypeSearchPatterns());
    const TypeNameMatcher& matcher = options.matcher ? *options.matcher : *prepared;
    std::optional<ExportPassResult> result;
    const std::size_t workers = WorkerCount(options, request.workList.size());
    // Lines to leave out decided by the held pass, when its reports cannot be put together.
    std::shared_ptr<const std::vector<ExportLeftOutLine>> decided;
    if (options.heldLeaveOut) {
        result = HoldAndWrite(request, found, progress, matcher, writer, workers, stop, stopToken,
                              decided);
        if (!result) {
            found.counters = ExportCounters{};
            found.report.Clear();
        }
    }
    const LeaveOutByFile leaveOut =
        LeaveOutOf(decided ? decided.get() : options.leaveOut.get(), request.workList.size());
    if (!result && workers > 0)
        result =
            ExportOnWorkers(request, found, progress, matcher, writer, workers, stop, leaveOut);
    if (!result && options.inMemory) {
        InMemoryInTurn reader(*options.inMemory, request.workList);
        result = ExportInTurn(request, found, progress, matcher, writer, stop, leaveOut, reader);
    } else if (!result) {
        std::vector<std::string> paths;
        paths.reserve(request.workList.size());
        for (const ExportWorkItem& item : request.workList)
            paths.push_back(item.path);
        ReadAheadTextReader reader(std::move(paths));
        result = ExportInTurn(request, found, progress, matcher, writer, stop, leaveOut, reader);
    }
    // The last moment to stop: after the commit the new file is in place.
    if (result->Succeeded() && stop())
        result = Fail(FailureKind::Stopped, target);
    const SafeFile::LastChance lastChance = [&options] {
        return !options.lastChance || options.lastChance();
    };
    if (result->Succeeded()) {
        if (const Status committed = writer.Commit(lastChance); !committed) {
            const bool stopped = committed.Is(FailureKind::Stopped);
            result = Fail(stopped ? FailureKind::Stopped : FailureKind::NotWritten, target);
            if (!stopped)
                result->failure->detail = committed.Error().detail;
        }
    } else if (result->Failed(FailureKind::NotWritten)) {
        result->failure->detail = writer.WriteFailure().detail;
    }
    if (!result->Succeeded())
        writer.Abandon();
    found.failure = std::move(result->failure);
    found.leftover = writer.Leftover();
    return found;
}

} // namespace rq
