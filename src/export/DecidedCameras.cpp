// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/DecidedCameras.h"

#include "core/NumberText.h"
#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "export/CameraRecordRules.h"
#include "export/DecidedCameraWorkers.h"
#include "export/ExportSkipReport.h"
#include "export/OrderedExportWorkers.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/BufferSizes.h"
#include "platform/FileServices.h"
#include "platform/ReadAheadTextReader.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace rq {

// Decides camera files line by line and hands the resulting cameras to a sink in work-list order.
// WalkDecidedCameras picks WalkOnWorkers, where threads fill batches that the calling thread
// takes, or WalkInTurn, which is also the fallback when no thread starts. Both run DecideLines,
// which scans a line, gets its verdict, reads the coordinates and applies the left-out list,
// counting on the way. FileWalk carries the line number and the remaining left-out lines between
// blocks, so the blocks of a file must be decided in order. The cameras hold views into the
// block's text, so a sink must copy what it wants to keep.
std::string_view UnquotedCameraName(std::string_view field)
{
    if (!field.empty() && field.front() == '"')
        field.remove_prefix(1);
    if (!field.empty() && field.back() == '"')
        field.remove_suffix(1);
    return field;
}

// Succeeds only when the whole text is one finite number. The value may have been written even
// when the result is false, so callers must look at the result first.
bool ReadCoordinateText(std::string_view text, double& value)
{
    // from_chars takes a leading minus but no plus, so the plus is removed here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // The common form, "-7.92608": at most 15 digits make a whole number that a double holds
    // exactly, and so does ten to the power of the decimals; one division of the two rounds
    // as from_chars does. Anything else goes to from_chars.
    {
        std::size_t i = text.empty() || text.front() != '-' ? 0 : 1;
        std::uint64_t digits = 0;
        int count = 0;
        int decimals = -1;
        // The loop may take a 16th digit, which the test after it then refuses; 16 digits still
        // fit in 64 bits, so the sum cannot overflow. Leading zeros count as digits too.
        for (; i < text.size() && count <= 15; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++count;
                if (decimals >= 0)
                    ++decimals;
            } else if (c == '.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        if (i == text.size() && count > 0 && count <= 15) {
            static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            // "-7.92608" gives digits 792608 and decimals 5, so 792608 / 1e5 = 7.92608, negated
            // below. Without a point decimals stays -1 and the divisor is 1.
            value = static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
            if (text.front() == '-')
                value = -value;
            return true;
        }
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The end check refuses "7.9x", of which from_chars reads just the front; isfinite refuses
    // "inf" and "nan", which from_chars accepts.
    return error == std::errc() && stop == end && std::isfinite(value);
}

std::string_view DecidedCamera::Name() const
{
    return UnquotedCameraName(nameField);
}

namespace {

// DirType as a number: 1 one direction, 2 both; anything else warns in all directions, which
// is what the device does with a camera it knows no direction of.
// Both read as ReadLeadingNumber reads them; the common forms, a digit and whole degrees,
// without a floating-point parse (several per camera of a million).
int DirTypeNumber(std::string_view text)
{
    text = UnquotedCameraName(text);
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
        return text[0] == '1' || text[0] == '2' ? text[0] - '0' : 0;
    const double value = ReadLeadingNumber(text);
    // Compared exactly, without rounding: "2.0" gives 2, while "1.5" gives 0.
    return value == 1.0 || value == 2.0 ? static_cast<int>(value) : 0;
}

double DirectionNumber(std::string_view text)
{
    text = UnquotedCameraName(text);
    // Nine digits make at most 999999999, which fits in an int; longer texts, signs and decimals
    // take the general path. An empty text goes there as well.
    if (!text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int whole = 0;
        for (const char c : text)
            whole = whole * 10 + (c - '0');
        return whole;
    }
    const double value = ReadLeadingNumber(text);
    return std::isfinite(value) ? value : 0.0;
}

int SpeedNumber(std::string_view text)
{
    const double value = ReadLeadingNumber(text);
    // Written as a negation so that a NaN also ends up as 0. 1000 itself is still accepted, and
    // 49.5 rounds to 50.
    if (!(value > 0.0) || value > 1000.0)
        return 0;
    return static_cast<int>(std::lround(value));
}

void Count(std::int32_t& counter)
{
    // Stays at the largest value, since going past it would be signed overflow.
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

// The type search with the last answer kept: cameras of one file often share their name.
class NameTypes
{
public:
    // Keeps a reference, so the matcher must outlive this object.
    explicit NameTypes(const TypeNameMatcher& matcher) : m_matcher(matcher) {}
    int operator()(std::string_view name)
    {
        // m_known tells "nothing looked up yet" from a last name that was empty; without it a
        // first empty name would get 0 unsearched.
        if (m_known && name == m_lastName)
            return m_lastMatch;
        m_lastMatch = m_matcher.MatchPadded(name);
        // A copy of its own, because name points into text that is replaced as the walk goes on.
        m_lastName.assign(name);
        m_known = true;
        return m_lastMatch;
    }

private:
    const TypeNameMatcher& m_matcher;
    std::string m_lastName;
    int m_lastMatch = 0;
    bool m_known = false;
};

// Adds what a batch counted, stopping at the largest count as Count does.
void Add(std::int32_t& counter, std::int32_t count)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Added in 64 bits before the limit is applied, so the sum itself cannot overflow.
    counter = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(counter) + count, kMax));
}

void AddCounts(ExportCounters& counters, const ExportCounters& counts)
{
    // The per-line counts alone are added. filesProcessed is left to the walk, which counts a file
    // once however many batches it came in.
    for (const int t : CameraTypes()) {
        Add(counters.camerasExported[t], counts.camerasExported[t]);
        Add(counters.camerasSkipped[t], counts.camerasSkipped[t]);
        Add(counters.camerasLeftOut[t], counts.camerasLeftOut[t]);
    }
}

// A line as the export pass notes it: without its line end, blanks kept.
std::string_view RawLine(const char* begin, const char* next)
{
    const char* end = next;
    // Takes off "\n", then at most one "\r", so both "\r\n" and a bare "\n" go. A last line
    // without a line end is kept whole.
    if (end > begin && end[-1] == '\n')
        --end;
    if (end > begin && end[-1] == '\r')
        --end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The state of one file's walk that runs from block to block.
struct FileWalk
{
    const ExportWorkItem& item;
    std::size_t index = 0;
    int speedValue = 0;
    std::span<const ExportLeftOutLine> leaveOut; // of this file
    // Raised before it is used, so the first line of a file is number 1.
    std::uint64_t line = 0;
};

// What deciding the lines needs on one thread.
struct WalkScratch
{
    // Kept from line to line so the strings and the last type answer are reused. It is changed
    // without a lock, so each thread needs its own.
    explicit WalkScratch(const TypeNameMatcher& matcher) : typeOfName(matcher) {}
    NameTypes typeOfName;
    CameraLineFields fields;
    std::string reason;
    ScannedCameraLine scanned;
};

// Decides a run of whole lines (followed by TextReader::kReadPadding readable bytes): the
// cameras appended, the lines counted into counters and noted into report when given.
void DecideLines(std::string_view block, FileWalk& walk, WalkScratch& scratch,
                 const cSettingsClass& settings, SourceStructure structure,
                 std::vector<DecidedCamera>& cameras, ExportCounters& counters, PassReport* report)
{
    const ExportWorkItem& item = walk.item;
    std::span<const ExportLeftOutLine>& leaveOut = walk.leaveOut;
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        const char* const lineStart = p;
        p = ScanCameraLine(p, end, scratch.scanned);
        // Counts each scanned line whatever its verdict, since the left-out entries and the report
        // refer to lines by this number.
        const std::uint64_t line = ++walk.line;
        CameraRecordDecision d = DecideScannedCameraLine(
            scratch.scanned, scratch.fields, item.fileType, structure, scratch.typeOfName);
        DecidedCamera camera;
        // Coordinates are read only for lines that would be exported. One that is not a finite
        // number turns the line into a skipped one, so it is counted and reported like the others.
        if (d.verdict == CameraRecordDecision::Verdict::Exported &&
            !(ReadCoordinateText(d.x, camera.longitude) &&
              ReadCoordinateText(d.y, camera.latitude)))
            d.verdict = CameraRecordDecision::Verdict::Skipped;
        const auto t = static_cast<std::size_t>(d.type);
        if (d.verdict == CameraRecordDecision::Verdict::Skipped) {
            Count(counters.camerasSkipped[t]);
            if (report) {
                const std::string_view raw = RawLine(lineStart, p);
                // The reason is worked out from the raw line only when there is a report to put it
                // in; the counting does without it.
                std::string_view reason = ExportSkipReason(raw, settings, scratch.reason);
                if (reason.empty())
                    reason = "skipped";
                report->Add(item.path, line, reason, raw);
            }
            continue;
        }
        // Lines neither exported nor skipped leave no trace: no count and no report entry.
        if (d.verdict != CameraRecordDecision::Verdict::Exported)
            continue;
        while (!leaveOut.empty() && leaveOut.front().line < line)
            leaveOut = leaveOut.subspan(1);
        if (!leaveOut.empty() && leaveOut.front().line == line) [[unlikely]] {
            Count(counters.camerasLeftOut[t]);
            if (report)
                report->AddUnder(kLeftOutReasonKind, item.path, line, leaveOut.front().reason,
                                 RawLine(lineStart, p));
            leaveOut = leaveOut.subspan(1);
            continue;
        }
        Count(counters.camerasExported[t]);
        camera.file = walk.index;
        camera.line = line;
        camera.type = d.type;
        camera.speed = item.speedText;
        camera.speedValue = walk.speedValue;
        camera.dirType = DirTypeNumber(d.dirType);
        camera.direction = DirectionNumber(d.direction);
        // This and the texts below are views into block, so the camera is good only as long as
        // that text stays in place.
        camera.nameField = d.name;
        camera.x = d.x;
        camera.y = d.y;
        camera.dirTypeText = d.dirType;
        camera.directionText = d.direction;
        cameras.push_back(camera);
    }
}

// The lines to leave out of each file, as a cursor running through the list from file to file
// finds them: those of earlier files (or out of order) are passed by.
std::vector<std::span<const ExportLeftOutLine>>
LeaveOutByFile(std::span<const ExportLeftOutLine> leaveOut, std::size_t files)
{
    std::vector<std::span<const ExportLeftOutLine>> byFile(files);
    for (std::size_t i = 0; i < files && !leaveOut.empty(); ++i) {
        // Entries for files 0, 2, 1 in that order show the effect: files 0 and 2 get theirs, and
        // the one for file 1 is never reached again. The spans point into the caller's list, which
        // must outlive the walk.
        while (!leaveOut.empty() && leaveOut.front().file < i)
            leaveOut = leaveOut.subspan(1);
        std::size_t n = 0;
        while (n < leaveOut.size() && leaveOut[n].file == i)
            ++n;
        byFile[i] = leaveOut.first(n);
        leaveOut = leaveOut.subspan(n);
    }
    return byFile;
}

std::uint64_t TotalBytes(const std::vector<ExportWorkItem>& workList)
{
    std::uint64_t total = 0;
    // A file whose size cannot be had counts as 0. The total serves progress alone, and the walks
    // cap the bytes done at it, so a low total does no more than make progress reach its end
    // early.
    for (const ExportWorkItem& item : workList)
        total += FileSize(item.path).ValueOr(0);
    return total;
}

bool KnownType(const ExportWorkItem& item)
{
    // The type is used as an index into filesProcessed, so this has to be checked before a file is
    // counted.
    return item.fileType >= 1 && item.fileType <= 5;
}

// The walk on this thread, the files read ahead by the reader's own thread.
DecidedCamerasResult WalkInTurn(const std::vector<ExportWorkItem>& workList,
                                const cSettingsClass& settings, const FormattedCameraSink& sink,
                                PassReport* report, std::stop_token stop,
                                const DecidedCamerasOptions& options)
{
    DecidedCamerasResult result;
    // The result returned keeps the counts gathered up to the failure.
    const auto fail = [&result](FailureKind kind, const std::string& path) {
        result.failure = Failure{kind, path};
        return result;
    };
    std::vector<std::string> paths;
    for (const ExportWorkItem& item : workList)
        paths.push_back(item.path);
    const std::uint64_t totalBytes = TotalBytes(workList);
    const auto leaveOut = LeaveOutByFile(options.leaveOut, workList.size());
    const TypeNameMatcher matcher(settings.TypeSearchPatterns());
    WalkScratch scratch(matcher);
    const SourceStructure structure = settings.SourceStructure();
    ReadAheadTextReader reader(std::move(paths));
    std::vector<DecidedCamera> batch;
    std::string formatted;
    std::uint64_t doneBytes = 0;
    for (std::size_t i = 0; i < workList.size(); ++i) {
        const ExportWorkItem& item = workList[i];
        // The reader hands out the paths in the order given, so there must be exactly one OpenNext
        // per work item to stay in step.
        if (!KnownType(item) || !reader.OpenNext())
            return fail(FailureKind::NotRead, item.path);
        Count(result.counters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
        FileWalk walk{item, i, SpeedNumber(item.speedText), leaveOut[i]};
        std::string_view block;
        while (reader.ReadBlock(block)) {
            // A stop is noticed between blocks, not within one; cameras of earlier blocks have
            // already gone to the sink.
            if (stop.stop_requested())
                return fail(FailureKind::Stopped, item.path);
            batch.clear();
            DecideLines(block, walk, scratch, settings, structure, batch, result.counters, report);
            doneBytes += block.size();
            if (!batch.empty() && sink) {
                formatted.clear();
                if (options.format)
                    options.format(batch, formatted);
                if (!sink(std::span<const DecidedCamera>(batch), formatted))
                    return fail(FailureKind::NotWritten, item.path);
            }
            if (options.progress)
                options.progress(std::min(doneBytes, totalBytes), totalBytes);
        }
        // ReadBlock returns false at the end of the file and on an error alike; this tells the two
        // apart.
        if (reader.Failed())
            return fail(FailureKind::NotRead, item.path);
    }
    return result;
}

// A batch's share of a read block: whole lines, about this many bytes. A camera file of the
// usual few hundred KB then fits in the batches its worker may queue ahead of the caller
// (kBatchesPerFile), so workers ahead do not stop mid-file and leave the rest of it to be
// decided while the caller waits; and the batches held (with their cameras and formatted
// bytes) stay within a few tens of MB.
constexpr std::size_t kBatchTextBytes = kFileChunkSize / 2;

// The first whole lines of block, about kBatchTextBytes of them (one longer line whole).
std::size_t BatchLength(std::string_view block)
{
    if (block.size() <= kBatchTextBytes)
        return block.size();
    // Searches backwards for the last line end within the limit. Were the limit 8, "ab\ncd\nefgh"
    // would have its last one at index 5, giving 6 bytes and leaving "efgh" for the next batch.
    if (const void* last = ::memrchr(block.data(), '\n', kBatchTextBytes))
        return static_cast<std::size_t>(static_cast<const char*>(last) - block.data()) + 1;
    // No line end within the limit, so the line is followed to its end, or to the end of the
    // block. The length is thus never 0 for a block with text, and the caller's loop always moves
    // on.
    const void* next =
        std::memchr(block.data() + kBatchTextBytes, '\n', block.size() - kBatchTextBytes);
    return next ? static_cast<std::size_t>(static_cast<const char*>(next) - block.data()) + 1
                : block.size();
}

// The walk with the files decided on workers; nothing when no worker could be started.
std::optional<DecidedCamerasResult>
WalkOnWorkers(const std::vector<ExportWorkItem>& workList, const cSettingsClass& settings,
              const FormattedCameraSink& sink, PassReport* report, std::stop_token stop,
              const DecidedCamerasOptions& options, std::size_t workers)
{
    using Workers = DecidedCameraWorkers;
    DecidedCamerasResult result;
    const auto fail = [&result](FailureKind kind, const std::string& path) {
        result.failure = Failure{kind, path};
        return result;
    };
    const std::uint64_t totalBytes = TotalBytes(workList);
    const auto leaveOut = LeaveOutByFile(options.leaveOut, workList.size());
    const TypeNameMatcher matcher(settings.TypeSearchPatterns());
    const SourceStructure structure = settings.SourceStructure();
    // One reader and one scratch per worker number. A worker has one file at a time, so they are
    // used without a lock.
    std::vector<TextReader> readers(workers);
    std::vector<std::unique_ptr<WalkScratch>> scratches;
    for (std::size_t w = 0; w < workers; ++w)
        scratches.push_back(std::make_unique<WalkScratch>(matcher));
    std::atomic<bool> reportFull = false;
    const auto decideFile = [&](std::size_t worker, std::size_t file, Workers::Output& out,
                                Workers::Outcome& outcome) {
        const ExportWorkItem& item = workList[file];
        TextReader& reader = readers[worker];
        // Leaves outcome.opened false, which the calling thread turns into NotRead when it comes
        // to this file.
        if (!KnownType(item) || !reader.Open(item.path))
            return;
        outcome.opened = true;
        FileWalk walk{item, file, SpeedNumber(item.speedText), leaveOut[file]};
        std::string_view block;
        while (!out.Stopped() && reader.ReadBlock(block)) {
            while (!block.empty()) {
                const std::size_t length = BatchLength(block);
                std::unique_ptr<DecidedCameraBatch> batch = out.Fetch();
                constexpr std::size_t kPadding = TextReader::kReadPadding;
                // A recycled batch keeps its buffer if it is large enough. A new buffer gets at
                // least the usual batch size, so a short first batch does not force another
                // allocation later.
                if (batch->capacity < length + kPadding) {
                    batch->capacity = std::max(length + kPadding, kBatchTextBytes + kPadding);
                    batch->text = std::make_unique_for_overwrite<char[]>(batch->capacity);
                }
                // The reader reuses its block for the next read while the caller may still be
                // working on these cameras, so the batch needs the text for itself.
                std::memcpy(batch->text.get(), block.data(), length);
                // DecideLines requires readable bytes after the text; a recycled buffer would
                // otherwise hold remains of an earlier batch there.
                std::memset(batch->text.get() + length, 0, kPadding);
                batch->cameras.clear();
                batch->formatted.clear();
                batch->counts = ExportCounters{};
                batch->report.Clear();
                // Once the walk's report is full, a later batch's lines are only counted.
                batch->report.KeepEntries(!reportFull.load(std::memory_order_relaxed));
                batch->bytes = length;
                DecideLines(std::string_view(batch->text.get(), length), walk, *scratches[worker],
                            settings, structure, batch->cameras, batch->counts,
                            report ? &batch->report : nullptr);
                if (options.format && !batch->cameras.empty())
                    options.format(batch->cameras, batch->formatted);
                // False means the pool is being stopped, so the rest of the file is given up.
                if (!out.Queue(std::move(batch)))
                    return;
                block.remove_prefix(length);
            }
        }
        outcome.readFailed = reader.Failed();
        reader.Close();
    };
    // Declared after the readers and scratches, so that its threads are joined before they go.
    Workers pool(workList.size(), decideFile);
    // Nothing has been counted, reported or sent to the sink yet, so the caller can start over
    // with WalkInTurn.
    if (pool.Start(workers) == 0)
        return std::nullopt;
    std::uint64_t doneBytes = 0;
    for (std::size_t i = 0; i < workList.size(); ++i) {
        const ExportWorkItem& item = workList[i];
        if (!KnownType(item))
            return fail(FailureKind::NotRead, item.path);
        bool counted = false;
        std::optional<FailureKind> failure;
        const auto use = [&](DecidedCameraBatch& batch) {
            if (stop.stop_requested()) {
                failure = FailureKind::Stopped;
                return false;
            }
            // A first batch proves the file was opened, so it is counted here, ahead of a stop or
            // sink failure in a later batch.
            if (!counted) {
                Count(result.counters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
                counted = true;
            }
            AddCounts(result.counters, batch.counts);
            if (report) {
                report->Append(batch.report);
                if (report->Full())
                    reportFull.store(true, std::memory_order_relaxed);
            }
            doneBytes += batch.bytes;
            if (!batch.cameras.empty() && sink &&
                !sink(std::span<const DecidedCamera>(batch.cameras), batch.formatted)) {
                failure = FailureKind::NotWritten;
                return false;
            }
            if (options.progress)
                options.progress(std::min(doneBytes, totalBytes), totalBytes);
            return true;
        };
        // Needed besides the check in use, which is not called for a file without batches.
        if (stop.stop_requested())
            return fail(FailureKind::Stopped, item.path);
        const Workers::Outcome outcome = pool.Take(i, use);
        // When use returns false, Take gives back an empty outcome with opened false. The failure
        // noted by use must therefore be looked at first, or a stop would be reported as NotRead.
        if (failure)
            return fail(*failure, item.path);
        // Comes before the test of opened, because an exception thrown while opening leaves opened
        // false and would be hidden by NotRead.
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if (!outcome.opened)
            return fail(FailureKind::NotRead, item.path);
        // An empty file yields no batch, yet it was opened and counts as processed.
        if (!counted)
            Count(result.counters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
        if (outcome.readFailed)
            return fail(FailureKind::NotRead, item.path);
    }
    return result;
}

} // namespace

DecidedCamerasResult WalkDecidedCameras(const std::vector<ExportWorkItem>& workList,
                                        const cSettingsClass& settings,
                                        const FormattedCameraSink& sink, PassReport* report,
                                        std::stop_token stop, const DecidedCamerasOptions& options)
{
    // A negative option leaves the number to ExportWorkerCount and 0 asks for the walk on this
    // thread. More workers than files are cut down: 8 for 3 files gives 3.
    const std::size_t workers =
        options.workers >= 0 ? std::min(static_cast<std::size_t>(options.workers), workList.size())
                             : ExportWorkerCount(workList.size());
    if (workers > 0) {
        if (std::optional<DecidedCamerasResult> result =
                WalkOnWorkers(workList, settings, sink, report, stop, options, workers))
            return *std::move(result);
    }
    return WalkInTurn(workList, settings, sink, report, stop, options);
}

DecidedCamerasResult WalkDecidedCameras(const std::vector<ExportWorkItem>& workList,
                                        const cSettingsClass& settings,
                                        const DecidedCameraSink& sink, PassReport* report,
                                        std::stop_token stop,
                                        const DecidedCamerasProgress& progress,
                                        std::span<const ExportLeftOutLine> leaveOut)
{
    DecidedCamerasOptions options;
    options.progress = progress;
    options.leaveOut = leaveOut;
    FormattedCameraSink formattedSink;
    // An empty sink stays empty, so the walk still sees that there is none; wrapped, it would be
    // called and throw. Capturing by reference is enough, as the walk ends before this function
    // returns.
    if (sink)
        formattedSink = [&sink](std::span<const DecidedCamera> cameras, std::string_view) {
            return sink(cameras);
        };
    return WalkDecidedCameras(workList, settings, formattedSink, report, stop, options);
}

} // namespace rq
