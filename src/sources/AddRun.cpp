// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/AddRun.h"

#include "core/AppState.h"
#include "export/CameraLineRules.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"
#include "sources/CsvReader.h"
#include "sources/GeoJsonReader.h"
#include "sources/GpxReader.h"
#include "sources/KmlReader.h"
#include "sources/OsmReader.h"
#include "sources/Ov2Reader.h"
#include "sources/SourceClassification.h"
#include "sources/TxtReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <span>
#include <system_error>
#include <thread>

namespace rq {

namespace {

std::string BaseNameOf(std::string_view displayName)
{
    if (displayName == "-")
        return "stdin";
    return BaseName(displayName);
}

std::string SpeedText(int speed)
{
    std::string digits = std::to_string(std::clamp(speed, 0, 999));
    while (digits.size() < 3)
        digits.insert(digits.begin(), '0');
    return digits;
}

// The name as a camera file holds it between its quotes: no line break, comma or quote (as
// the import cleans OV2 names), blanks trimmed and runs of them made one; into out.
void CleanName(std::string_view name, std::string& out)
{
    out.clear();
    for (char c : name) {
        if (out.size() >= 4096)
            break;
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else if (c == ',') {
            out += "; ";
        } else if (c == '"') {
            out += '\'';
        } else {
            out += c;
        }
    }
    // A blank is only ever added after a non-blank (a comma's "; " included), so what is
    // left is a trailing one.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
}

// A whole number in decimal digits.
void AppendWholeNumber(std::string& out, int value)
{
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, ec == std::errc() ? end : digits);
}

class Writer
{
public:
    Writer(const AddRequest& request, std::set<std::string>& taken)
        : m_request(request), m_settings(*request.settings),
          m_matcher(request.settings->TypeSearchPatterns()), m_taken(taken)
    {
    }

    // Writes the cameras of one source; false (with every file of it removed) on failure.
    bool WriteSource(std::vector<CameraRecord>& cameras, const std::string& part,
                     AddSourceResult& out)
    {
        std::map<std::pair<int, int>, std::vector<const CameraRecord*>> groups;
        for (const CameraRecord& c : cameras) {
            const int speed = std::clamp(c.speed, 0, 999);
            groups[{c.type, speed}].push_back(&c);
        }
        std::vector<std::unique_ptr<TextWriter>> writers;
        std::string failed;
        for (const auto& [key, members] : groups) {
            const auto [type, speed] = key;
            const std::string name = ChooseName(type, speed, part);
            if (name.empty()) {
                failed = "no free camera file name";
                break;
            }
            auto writer = std::make_unique<TextWriter>();
            if (!WriteFile(*writer, name, type, members, out)) {
                failed = "cannot be written: " + name;
                break;
            }
            out.files.push_back(AddedFile{name, type, speed, members.size()});
            writers.push_back(std::move(writer));
        }
        // Every file is closed (synced and put in place) at once: their syncs overlap.
        std::vector<bool> inPlace(writers.size(), false);
        if (failed.empty()) {
            std::vector<std::future<bool>> closes;
            for (const auto& writer : writers) {
                const auto close = [w = writer.get()] { return static_cast<bool>(w->Close()); };
                try {
                    closes.push_back(std::async(std::launch::async, close));
                } catch (const std::system_error&) {
                    closes.push_back(std::async(std::launch::deferred, close));
                }
            }
            for (std::size_t i = 0; i < closes.size(); ++i) {
                inPlace[i] = closes[i].get();
                if (!inPlace[i] && failed.empty())
                    failed = "cannot be written: " + out.files[i].name;
            }
        }
        if (failed.empty())
            return true;
        // A writer not closed leaves nothing behind; a file put in place is taken away again.
        writers.clear();
        for (std::size_t i = 0; i < inPlace.size(); ++i) {
            if (inPlace[i])
                static_cast<void>(DeleteFile(JoinPath(m_request.targetFolder, out.files[i].name)));
        }
        out.error = failed;
        out.files.clear();
        return false;
    }

private:
    std::string ChooseName(int type, int speed, const std::string& part)
    {
        const std::string typeName =
            type > 0 ? kCameraTypeNames[static_cast<std::size_t>(type)] : std::string();
        const std::vector<std::string> bases =
            type > 0 ? std::vector<std::string>{typeName + "_Camera_" + part, typeName + "_Camera"}
                     : std::vector<std::string>{part, "Unsorted_" + part};
        for (const std::string& base : bases) {
            for (int k = 1; k < 1000; ++k) {
                // Appended piece by piece: "_" + a temporary string makes GCC 12 warn falsely
                // (-Wrestrict) of the copy into its front.
                std::string name = base;
                if (k > 1) {
                    name.push_back('_');
                    name += std::to_string(k);
                }
                name.push_back('_');
                name += SpeedText(speed);
                name += ".asc";
                std::string lowered = name;
                for (char& c : lowered)
                    c = AsciiLower(c);
                if (m_taken.count(lowered))
                    continue;
                // The shipped patterns (or the user's) must give the file its type by
                // themselves, as the import's files do.
                if (TypeOfCameraFileName(m_settings, name) != type)
                    break;
                m_taken.insert(lowered);
                return name;
            }
        }
        return {};
    }

    // A name the export would read another type from is replaced (into name); true then.
    bool NameFor(const CameraRecord& camera, int type, std::string& name) const
    {
        CleanName(camera.name, name);
        const int matched = m_matcher.Match(name);
        if (matched == 0 || matched == type)
            return false;
        if (type > 0) {
            std::string own =
                std::string(kCameraTypeNames[static_cast<std::size_t>(type)]) + " Camera";
            const int ownMatch = m_matcher.Match(own);
            if (ownMatch == 0 || ownMatch == type) {
                name = std::move(own);
                return true;
            }
        }
        name.clear();
        return true;
    }

    // The record lines of a run of cameras, each ended by CR LF, and how many names were
    // replaced.
    struct Lines
    {
        std::string text;
        std::uint64_t namesReplaced = 0;
    };

    Lines Format(std::span<const CameraRecord* const> cameras, int type) const
    {
        const SourceStructure structure = m_settings.SourceStructure();
        Lines lines;
        // Buffers kept across the records: a million-camera source writes a million lines.
        std::string line, x, y, cameraName, dirType, direction;
        for (const CameraRecord* c : cameras) {
            x.clear();
            AppendSourceCoordinate(x, c->longitude);
            y.clear();
            AppendSourceCoordinate(y, c->latitude);
            if (NameFor(*c, type, cameraName))
                ++lines.namesReplaced;
            dirType.clear();
            AppendWholeNumber(dirType, c->dirType);
            direction.clear();
            AppendWholeNumber(direction,
                              c->dirType == CameraRecord::kAllDirections ? 0 : c->direction);
            CameraAsciiRecord record{x, y, cameraName, dirType, direction};
            line.clear();
            AppendCameraAsciiRecord(line, record, structure);
            lines.text += line;
            lines.text += "\r\n";
        }
        return lines;
    }

    // The lines are made in runs of kRunCameras on up to kMostFormatters threads and written
    // in their order by this one: the file holds the bytes of a write in turn.
    // The file is left open for the caller to close.
    Status WriteFile(TextWriter& writer, const std::string& name, int type,
                     const std::vector<const CameraRecord*>& members, AddSourceResult& out)
    {
        constexpr std::size_t kRunCameras = 16 * 1024;
        constexpr std::size_t kMostFormatters = 4;
        if (Status created = writer.Create(JoinPath(m_request.targetFolder, name)); !created)
            return created;
        WriteCameraAsciiHeader(writer, m_settings.SourceStructure());
        const std::span<const CameraRecord* const> all(members);
        const std::size_t formatters =
            std::min<std::size_t>(kMostFormatters, std::thread::hardware_concurrency());
        std::deque<std::future<Lines>> pending;
        const auto writeFront = [&] {
            const Lines lines = pending.front().get();
            pending.pop_front();
            writer.Write(lines.text);
            out.namesReplaced += lines.namesReplaced;
        };
        for (std::size_t at = 0; at < all.size(); at += kRunCameras) {
            const auto run = all.subspan(at, std::min(kRunCameras, all.size() - at));
            const auto format = [this, run, type] { return Format(run, type); };
            if (formatters < 2 || all.size() <= kRunCameras) {
                pending.push_back(std::async(std::launch::deferred, format));
            } else {
                try {
                    pending.push_back(std::async(std::launch::async, format));
                } catch (const std::system_error&) {
                    // No thread to be had: this run is made in turn.
                    pending.push_back(std::async(std::launch::deferred, format));
                }
            }
            while (pending.size() > formatters)
                writeFront();
        }
        while (!pending.empty())
            writeFront();
        return {};
    }

    const AddRequest& m_request;
    const cSettingsClass& m_settings;
    TypeNameMatcher m_matcher;
    std::set<std::string>& m_taken;
};

} // namespace

SourceReadResult ReadCameraSource(SourceFormat format, const SourceReadRequest& request,
                                  const std::shared_ptr<const cSettingsClass>& settings)
{
    switch (format) {
    case SourceFormat::Osm:
        return ReadOsmFile(request);
    case SourceFormat::Gpx:
        return ReadGpxFile(request);
    case SourceFormat::Kml:
        return ReadKmlFile(request);
    case SourceFormat::GeoJson:
        return ReadGeoJsonFile(request);
    case SourceFormat::Csv:
        return ReadCsvFile(request);
    case SourceFormat::Ov2:
        return ReadOv2File(request);
    case SourceFormat::Txt:
        return ReadTxtFile(request, settings);
    case SourceFormat::Auto:
        break;
    }
    return SourceReadResult::Failure("format not recognised");
}

void AppendSourceCoordinate(std::string& out, double degrees)
{
    const auto millionths = static_cast<std::int64_t>(std::llround(degrees * 1e6));
    const bool negative = millionths < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-millionths) : static_cast<std::uint64_t>(millionths);
    char buffer[32];
    char* p = buffer;
    if (negative)
        *p++ = '-';
    p = std::to_chars(p, buffer + sizeof buffer, magnitude / 1000000).ptr;
    *p++ = '.';
    std::uint64_t fraction = magnitude % 1000000;
    for (int k = 5; k >= 0; --k) {
        p[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(buffer, static_cast<std::size_t>(p + 6 - buffer));
}

std::string FormatSourceCoordinate(double degrees)
{
    std::string out;
    AppendSourceCoordinate(out, degrees);
    return out;
}

std::string SourceNamePart(std::string_view displayName)
{
    std::string base = BaseNameOf(displayName);
    // Without its extension(s) of a known format: "a.osm.pbf" gives "a".
    for (const char* suffix : {".osm.pbf", ".pbf", ".osm", ".gpx", ".kml", ".geojson", ".json",
                               ".csv", ".ov2", ".txt"}) {
        if (EndsWithIgnoringCase(base, suffix) && base.size() > std::string_view(suffix).size()) {
            base.resize(base.size() - std::string_view(suffix).size());
            break;
        }
    }
    std::string out;
    for (char c : base) {
        const bool keep =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (keep)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
        if (out.size() >= 40)
            break;
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "source" : out;
}

AddResult RunAdd(const AddRequest& request, std::stop_token stop,
                 const JobProgressCallback& progress)
{
    AddResult result;
    std::set<std::string> taken;
    if (auto listing = ListFolderFilesAndLinks(request.targetFolder)) {
        for (std::string name : listing->names) {
            for (char& c : name)
                c = AsciiLower(c);
            taken.insert(std::move(name));
        }
    }
    Writer writer(request, taken);
    std::int64_t totalBytes = 0;
    for (const AddSource& source : request.sources)
        totalBytes += static_cast<std::int64_t>(FileSize(source.path).ValueOr(0));
    std::int64_t bytesBefore = 0;
    for (std::size_t i = 0; i < request.sources.size(); ++i) {
        if (stop.stop_requested()) {
            result.stopped = true;
            break;
        }
        const AddSource& source = request.sources[i];
        AddSourceResult out;
        out.displayName = source.displayName;
        out.format = source.format == SourceFormat::Auto
                         ? DetectSourceFormatOfFile(source.path, BaseNameOf(source.displayName))
                         : source.format;
        SourceClassification classification(request.settings, BaseNameOf(source.displayName));
        SourceReadRequest read;
        read.path = source.path;
        read.displayName = source.displayName;
        read.classification = &classification;
        read.stop = stop;
        const std::int64_t before = bytesBefore;
        const auto found = static_cast<std::int64_t>(result.cameras);
        read.progress = [&, before, found](std::uint64_t bytes) {
            if (progress)
                progress(JobProgress{before + static_cast<std::int64_t>(bytes), totalBytes, found});
        };
        if (progress)
            progress(JobProgress{before, totalBytes, found});
        SourceReadResult got = ReadCameraSource(out.format, read, request.settings);
        if (got.status == SourceReadResult::Status::Stopped) {
            result.stopped = true;
            break;
        }
        result.passedOver.Append(got.passedOver);
        if (got.status == SourceReadResult::Status::Failed) {
            out.error = got.error;
        } else if (writer.WriteSource(got.cameras, SourceNamePart(source.displayName), out)) {
            out.added = true;
            out.cameras = got.cameras.size();
            for (const CameraRecord& c : got.cameras)
                ++out.perType[static_cast<std::size_t>(std::clamp(c.type, 0, 5))];
            result.cameras += out.cameras;
        }
        if (!out.added) {
            ++result.failedSources;
            result.passedOver.Add(source.displayName, 0, out.error, {});
        }
        result.sources.push_back(std::move(out));
        bytesBefore += static_cast<std::int64_t>(FileSize(source.path).ValueOr(0));
    }
    if (progress && !result.stopped)
        progress(JobProgress{totalBytes, totalBytes, static_cast<std::int64_t>(result.cameras)});
    return result;
}

} // namespace rq
