#include "export/ExportPass.h"

#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "formats/CameraAsciiFormat.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/AsciiText.h"
#include "platform/PaddedScan.h"
#include "platform/ReadAheadTextReader.h"
#include "platform/TextFile.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace rq {

namespace {

using Failure = ExportPassResult::Failure;

void Count(std::int32_t& counter)
{
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

void ReportProgress(const ExportProgress& progress, std::size_t current, std::size_t total)
{
    if (!progress)
        return;
    constexpr std::size_t kMax = std::numeric_limits<std::int16_t>::max();
    if (total > kMax) {
        current = current * kMax / total;
        total = kMax;
    }
    progress(static_cast<std::int16_t>(current), static_cast<std::int16_t>(total));
}

// Everything one camera file's lines need, set up once for the whole pass.
struct LineContext
{
    LineContext(const TypeNameMatcher& m, int structure, ExportCounters& c,
                SpeedCameraTextWriter& w)
        : matcher(m), sourceStructure(structure), counters(c), writer(w)
    {
    }

    const TypeNameMatcher& matcher;
    int sourceStructure;
    ExportCounters& counters;
    SpeedCameraTextWriter& writer;
    ScannedCameraLine line;
    CameraLineFields fields;
    // The file's type and its speed text, followed by padding for CopyPadded.
    int fileType = 0;
    std::string speed;
    std::size_t speedSize = 0;
    // Cameras of one file often share their name; the last answer is kept for names that fit.
    static constexpr std::size_t kNameRoom = 64;
    char lastName[kNameRoom + kScanPadding] = {};
    std::size_t lastNameSize = kNameRoom + 1; // nothing kept yet
    int lastMatch = 0;
};

int TypeOfName(std::string_view name, LineContext& context)
{
    if (name.size() == context.lastNameSize &&
        std::memcmp(name.data(), context.lastName, name.size()) == 0)
        return context.lastMatch;
    const int match = context.matcher.MatchPadded(name);
    if (name.size() <= LineContext::kNameRoom) {
        // Padded copy: a library call per name would cost more than the copy.
        CopyPadded(context.lastName, name.data(), name.size());
        context.lastNameSize = name.size();
        context.lastMatch = match;
    }
    return match;
}

// "0" followed by padding for CopyPadded.
constexpr char kZeroField[kScanPadding + 1] = "0";

// A quoted direction holding a comma would give the record a seventh field; a CR that is not
// part of a line end (CR CR LF line ends, say) would split the record line in two. The field
// is padded (a view into the reader's buffer, or kZeroField): string_view::find_first_of
// would call memchr once per byte.
bool BreaksRecord(std::string_view field)
{
    const char* end = field.data() + field.size();
    return FindEitherPadded(field.data(), end, ',', '\r') != end;
}

// A record line of 3 or 5 well-formed fields (views into the reader's buffer, so padded):
// the record, or the counter it reaches. Always inlined: the compiler would otherwise call it,
// and the fields the line scan just found would go through memory.
[[gnu::always_inline]] inline void ExportRecord(const std::string_view* fields, std::size_t count,
                                                ScannedCameraLine::Coordinates coordinates,
                                                bool directionsPlain, LineContext& context)
{
    const int matched = TypeOfName(fields[2], context);
    const int t = matched != 0 ? matched : context.fileType;
    const std::string_view x = fields[0];
    const std::string_view y = fields[1];
    const bool valid = coordinates == ScannedCameraLine::Coordinates::Undecided
                           ? AreCoordinatesValid(x, y)
                           : coordinates == ScannedCameraLine::Coordinates::Valid;
    ExportCounters& counters = context.counters;
    if (!valid) {
        if (!AreZeroCoordinates(x, y))
            Count(counters.camerasSkipped[static_cast<std::size_t>(t)]);
        return;
    }
    std::string_view dirType(kZeroField, 1);
    std::string_view direction(kZeroField, 1);
    if (count == 5 && context.sourceStructure == 2) {
        dirType = fields[3];
        direction = fields[4];
    } else if (count == 5 && context.sourceStructure == 3) {
        dirType = fields[4];
        direction = fields[3];
    }
    if (!directionsPlain && (BreaksRecord(dirType) || BreaksRecord(direction))) {
        Count(counters.camerasSkipped[static_cast<std::size_t>(t)]);
        return;
    }
    // X,Y,T,SPEED,DirType,Direction CR LF, and room for the last padded copy.
    const std::size_t size = x.size() + y.size() + context.speedSize + dirType.size() +
                             direction.size() + 8 + kScanPadding;
    char* out = context.writer.BeginWrite(size);
    out = CopyPadded(out, x.data(), x.size());
    *out++ = ',';
    out = CopyPadded(out, y.data(), y.size());
    out[0] = ',';
    out[1] = static_cast<char>('0' + t);
    out[2] = ',';
    out = CopyPadded(out + 3, context.speed.data(), context.speedSize);
    *out++ = ',';
    out = CopyPadded(out, dirType.data(), dirType.size());
    *out++ = ',';
    out = CopyPadded(out, direction.data(), direction.size());
    out[0] = '\r';
    out[1] = '\n';
    context.writer.EndWrite(out + 2);
    Count(counters.camerasExported[static_cast<std::size_t>(t)]);
}

// A line of another shape (trimmed, not empty, no comment), by the general splitting rule.
void ExportOtherLine(std::string_view line, LineContext& context)
{
    CameraLineFields& fields = context.fields;
    SplitPaddedCameraLine(line, fields);
    const std::size_t u = fields.count - 1;
    if (!fields.wellFormed || (u != 2 && u != 4)) {
        if (u >= 1)
            Count(context.counters.camerasSkipped[static_cast<std::size_t>(context.fileType)]);
        return;
    }
    ExportRecord(fields.fields.data(), fields.count, ScannedCameraLine::Coordinates::Undecided,
                 false, context);
}

[[gnu::always_inline]] inline void ExportScannedLine(const ScannedCameraLine& line,
                                                     LineContext& context)
{
    if (line.shape == ScannedCameraLine::Shape::Common)
        ExportRecord(line.fields.data(), line.count, line.coordinates, line.directionsPlain,
                     context);
    else if (line.shape == ScannedCameraLine::Shape::Other)
        ExportOtherLine(line.line, context);
}

// Every line of a run of whole lines from TextReader::ReadBlock.
void ExportLines(std::string_view block, LineContext& context)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        p = ScanCameraLine(p, end, context.line);
        ExportScannedLine(context.line, context);
    }
}

#if defined(RQ_WIDE_LINE_SCAN)
// ExportLines with the AVX2 line scan. The loop stands here twice because the AVX2 scan can
// only be inlined into a function built for the same instructions.
[[RQ_WIDE_TARGET]] void ExportLinesWide(std::string_view block, LineContext& context)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        p = ScanCameraLineWide(p, end, context.line);
        ExportScannedLine(context.line, context);
    }
}
#endif

} // namespace

ExportPassResult RunExportPassDetailed(AppState& state, const std::string& target,
                                       const ExportProgress& progress)
{
    state.exportCounters = ExportCounters{};
    ExportPassResult result;
    SpeedCameraTextWriter writer;
    const bool opened =
        state.exportMode == kAppendToFile ? writer.OpenForAppend(target) : writer.Create(target);
    if (!opened) {
        result.failure = Failure::TargetNotOpened;
        result.path = target;
        return result;
    }

    const cSettingsClass& settings = *state.settings;
    const TypeNameMatcher matcher(settings.TypeSearchPatterns());
    LineContext context(matcher, settings.SourceStructure(), state.exportCounters, writer);

    std::vector<std::string> paths;
    paths.reserve(state.exportWorkList.size());
    for (const ExportWorkItem& item : state.exportWorkList)
        paths.push_back(item.path);
    ReadAheadTextReader reader(std::move(paths));
    std::string_view block;
    [[maybe_unused]] const bool wide = WideLineScanAvailable();
    const std::size_t total = state.exportWorkList.size();
    for (std::size_t i = 0; i < total; ++i) {
        ReportProgress(progress, i + 1, total);
        const ExportWorkItem& item = state.exportWorkList[i];
        if (item.fileType < 1 || item.fileType > 5 || !reader.OpenNext()) {
            result.failure = Failure::CameraFileNotRead;
            result.path = item.path;
            return result;
        }
        Count(state.exportCounters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
        context.fileType = item.fileType;
        context.speed.assign(item.speedText);
        context.speedSize = item.speedText.size();
        context.speed.append(kScanPadding, '\0');
        while (reader.ReadBlock(block)) {
#if defined(RQ_WIDE_LINE_SCAN)
            if (wide) {
                ExportLinesWide(block, context);
                continue;
            }
#endif
            ExportLines(block, context);
        }
        if (reader.Failed()) {
            result.failure = Failure::CameraFileNotRead;
            result.path = item.path;
            return result;
        }
        if (writer.Failed()) {
            result.failure = Failure::TargetNotWritten;
            result.path = target;
            return result;
        }
    }
    if (!writer.Commit()) {
        result.failure = Failure::TargetNotWritten;
        result.path = target;
    }
    return result;
}

bool RunExportPass(AppState& state, const std::string& target,
                   const std::function<void(std::int16_t current, std::int16_t total)>& progress)
{
    return RunExportPassDetailed(state, target, progress).Succeeded();
}

} // namespace rq
