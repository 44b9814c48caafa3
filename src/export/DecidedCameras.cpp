// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/DecidedCameras.h"

#include "core/NumberText.h"
#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "export/CameraRecordRules.h"
#include "export/ExportSkipReport.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/FileServices.h"
#include "platform/ReadAheadTextReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace rq {

std::string_view UnquotedCameraName(std::string_view field)
{
    if (!field.empty() && field.front() == '"')
        field.remove_prefix(1);
    if (!field.empty() && field.back() == '"')
        field.remove_suffix(1);
    return field;
}

bool ReadCoordinateText(std::string_view text, double& value)
{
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
            value = static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
            if (text.front() == '-')
                value = -value;
            return true;
        }
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

std::string_view DecidedCamera::Name() const
{
    return UnquotedCameraName(nameField);
}

namespace {

using PassFailure = DecidedCamerasResult::Failure;

// DirType as a number: 1 one direction, 2 both; anything else warns in all directions, which
// is what the device does with a camera it knows no direction of.
int DirTypeNumber(std::string_view text)
{
    const double value = ReadLeadingNumber(UnquotedCameraName(text));
    return value == 1.0 || value == 2.0 ? static_cast<int>(value) : 0;
}

double DirectionNumber(std::string_view text)
{
    const double value = ReadLeadingNumber(UnquotedCameraName(text));
    return std::isfinite(value) ? value : 0.0;
}

int SpeedNumber(std::string_view text)
{
    const double value = ReadLeadingNumber(text);
    if (!(value > 0.0) || value > 1000.0)
        return 0;
    return static_cast<int>(std::lround(value));
}

void Count(std::int32_t& counter)
{
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

// The type search with the last answer kept: cameras of one file often share their name.
class NameTypes
{
public:
    explicit NameTypes(const TypeNameMatcher& matcher) : m_matcher(matcher) {}
    int operator()(std::string_view name)
    {
        if (m_known && name == m_lastName)
            return m_lastMatch;
        m_lastMatch = m_matcher.MatchPadded(name);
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

// A line as the export pass notes it: without its line end, blanks kept.
std::string_view RawLine(const char* begin, const char* next)
{
    const char* end = next;
    if (end > begin && end[-1] == '\n')
        --end;
    if (end > begin && end[-1] == '\r')
        --end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

} // namespace

DecidedCamerasResult WalkDecidedCameras(const std::vector<ExportWorkItem>& workList,
                                        const cSettingsClass& settings,
                                        const DecidedCameraSink& sink, PassReport* report,
                                        std::stop_token stop,
                                        const DecidedCamerasProgress& progress,
                                        std::span<const ExportLeftOutLine> leaveOut)
{
    DecidedCamerasResult result;
    const auto fail = [&result](PassFailure failure, const std::string& path) {
        result.failure = failure;
        result.path = path;
        return result;
    };
    std::vector<std::string> paths;
    std::uint64_t totalBytes = 0;
    for (const ExportWorkItem& item : workList) {
        paths.push_back(item.path);
        totalBytes += FileSize(item.path).value_or(0);
    }
    const TypeNameMatcher matcher(settings.TypeSearchPatterns());
    NameTypes typeOfName(matcher);
    const SourceStructure structure = settings.SourceStructure();
    ReadAheadTextReader reader(std::move(paths));
    CameraLineFields scratch;
    std::string reasonScratch;
    ScannedCameraLine scanned;
    std::vector<DecidedCamera> batch;
    std::uint64_t doneBytes = 0;
    for (std::size_t i = 0; i < workList.size(); ++i) {
        const ExportWorkItem& item = workList[i];
        if (item.fileType < 1 || item.fileType > 5 || !reader.OpenNext())
            return fail(PassFailure::CameraFileNotRead, item.path);
        const auto fileType = static_cast<std::size_t>(item.fileType);
        Count(result.counters.filesProcessed[fileType]);
        const int speedValue = SpeedNumber(item.speedText);
        // The lines of this file to leave out; those of earlier files (or out of order) are
        // passed by.
        while (!leaveOut.empty() && leaveOut.front().file < i)
            leaveOut = leaveOut.subspan(1);
        std::uint64_t line = 0;
        std::string_view block;
        while (reader.ReadBlock(block)) {
            if (stop.stop_requested())
                return fail(PassFailure::Stopped, item.path);
            batch.clear();
            const char* p = block.data();
            const char* const end = p + block.size();
            while (p < end) {
                const char* const lineStart = p;
                p = ScanCameraLine(p, end, scanned);
                ++line;
                CameraRecordDecision d =
                    DecideScannedCameraLine(scanned, scratch, item.fileType, structure, typeOfName);
                DecidedCamera camera;
                if (d.verdict == CameraRecordDecision::Verdict::Exported &&
                    !(ReadCoordinateText(d.x, camera.longitude) &&
                      ReadCoordinateText(d.y, camera.latitude)))
                    d.verdict = CameraRecordDecision::Verdict::Skipped;
                const auto t = static_cast<std::size_t>(d.type);
                if (d.verdict == CameraRecordDecision::Verdict::Skipped) {
                    Count(result.counters.camerasSkipped[t]);
                    if (report) {
                        const std::string_view raw = RawLine(lineStart, p);
                        std::string_view reason = ExportSkipReason(raw, settings, reasonScratch);
                        if (reason.empty())
                            reason = "skipped";
                        report->Add(item.path, line, reason, raw);
                    }
                    continue;
                }
                if (d.verdict != CameraRecordDecision::Verdict::Exported)
                    continue;
                while (!leaveOut.empty() && leaveOut.front().file == i &&
                       leaveOut.front().line < line)
                    leaveOut = leaveOut.subspan(1);
                if (!leaveOut.empty() && leaveOut.front().file == i &&
                    leaveOut.front().line == line) [[unlikely]] {
                    Count(result.counters.camerasLeftOut[t]);
                    if (report)
                        report->AddUnder(kLeftOutReasonKind, item.path, line,
                                         leaveOut.front().reason, RawLine(lineStart, p));
                    leaveOut = leaveOut.subspan(1);
                    continue;
                }
                Count(result.counters.camerasExported[t]);
                camera.file = i;
                camera.line = line;
                camera.type = d.type;
                camera.speed = item.speedText;
                camera.speedValue = speedValue;
                camera.dirType = DirTypeNumber(d.dirType);
                camera.direction = DirectionNumber(d.direction);
                camera.nameField = d.name;
                camera.x = d.x;
                camera.y = d.y;
                camera.dirTypeText = d.dirType;
                camera.directionText = d.direction;
                batch.push_back(camera);
            }
            doneBytes += block.size();
            if (!batch.empty() && sink && !sink(std::span<const DecidedCamera>(batch)))
                return fail(PassFailure::SinkFailed, item.path);
            if (progress)
                progress(std::min(doneBytes, totalBytes), totalBytes);
        }
        if (reader.Failed())
            return fail(PassFailure::CameraFileNotRead, item.path);
    }
    return result;
}

} // namespace rq
