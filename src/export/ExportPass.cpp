#include "export/ExportPass.h"

#include "export/CameraLineRules.h"
#include "formats/CameraAsciiFormat.h"
#include "formats/SpeedCameraTextFormat.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"

#include <array>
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

constexpr std::array<bool, 256> kCommentStart = [] {
    std::array<bool, 256> table{};
    for (const char c : kCommentCharacters)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool IsCommentStart(char c)
{
    return kCommentStart[static_cast<unsigned char>(c)];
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
    CameraLineFields fields;
    std::vector<char> record = std::vector<char>(256);
    // Cameras of one file often share their name; the last answer is kept.
    std::string lastName;
    int lastMatch = -1;
};

void ExportLine(std::string_view line, int fileType, std::string_view speedText,
                LineContext& context)
{
    line = TrimBlanks(line);
    // An empty line or a comment gives at most one field and is never counted.
    if (line.empty() || IsCommentStart(line.front()))
        return;
    CameraLineFields& fields = context.fields;
    SplitPaddedCameraLine(line, fields);
    const std::size_t u = fields.count - 1;
    ExportCounters& counters = context.counters;
    if (!fields.wellFormed || (u != 2 && u != 4)) {
        if (u >= 1)
            Count(counters.camerasSkipped[static_cast<std::size_t>(fileType)]);
        return;
    }
    const std::string_view name = fields.fields[2];
    if (context.lastMatch < 0 || name != context.lastName) {
        context.lastMatch = context.matcher.Match(name);
        context.lastName.assign(name);
    }
    const int matched = context.lastMatch;
    const auto t = static_cast<std::size_t>(matched != 0 ? matched : fileType);
    const std::string_view x = fields.fields[0];
    const std::string_view y = fields.fields[1];
    if (!AreCoordinatesValid(x, y)) {
        if (!AreZeroCoordinates(x, y))
            Count(counters.camerasSkipped[t]);
        return;
    }
    std::string_view dirType = "0";
    std::string_view direction = "0";
    if (u == 4 && context.sourceStructure == 2) {
        dirType = fields.fields[3];
        direction = fields.fields[4];
    } else if (u == 4 && context.sourceStructure == 3) {
        dirType = fields.fields[4];
        direction = fields.fields[3];
    }
    // A quoted direction holding a comma would give the record a seventh field.
    if (dirType.find(',') != std::string_view::npos ||
        direction.find(',') != std::string_view::npos) {
        Count(counters.camerasSkipped[t]);
        return;
    }
    const std::size_t size = SpeedCameraRecordSize(x, y, speedText, dirType, direction);
    if (context.record.size() < size)
        context.record.resize(size);
    const char* end = PutSpeedCameraRecord(context.record.data(), x, y, static_cast<int>(t),
                                           speedText, dirType, direction);
    context.writer.WriteRecordLine(std::string_view(
        context.record.data(), static_cast<std::size_t>(end - context.record.data())));
    Count(counters.camerasExported[t]);
}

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

    TextReader reader;
    std::string_view line;
    const std::size_t total = state.exportWorkList.size();
    for (std::size_t i = 0; i < total; ++i) {
        ReportProgress(progress, i + 1, total);
        const ExportWorkItem& item = state.exportWorkList[i];
        if (item.fileType < 1 || item.fileType > 5 || !reader.Open(item.path)) {
            result.failure = Failure::CameraFileNotRead;
            result.path = item.path;
            return result;
        }
        Count(state.exportCounters.filesProcessed[static_cast<std::size_t>(item.fileType)]);
        while (reader.ReadLine(line))
            ExportLine(line, item.fileType, item.speedText, context);
        if (reader.Failed()) {
            result.failure = Failure::CameraFileNotRead;
            result.path = item.path;
            return result;
        }
        reader.Close();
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
