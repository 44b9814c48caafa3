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

// The names of camera files chosen so far, and how a camera becomes a line of one.
class Writer
{
public:
    Writer(const AddRequest& request, std::set<std::string>& taken)
        : m_request(request), m_settings(*request.settings),
          m_matcher(request.settings->TypeSearchPatterns()), m_taken(taken)
    {
    }

    const AddRequest& Request() const { return m_request; }
    SourceStructure Structure() const { return m_settings.SourceStructure(); }

    // A free name for the file of a type and speed, taken from now on; empty when none is.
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
                std::string lowered = Lowered(name);
                if (m_taken.count(lowered))
                    continue;
                // The shipped patterns (or the user's) must give the file its type by
                // themselves, as the import's files do.
                if (TypeOfCameraFileName(m_settings, name) != type)
                    break;
                m_taken.insert(std::move(lowered));
                return name;
            }
        }
        return {};
    }

    // A name given up again (its source adds nothing).
    void Release(const std::string& name) { m_taken.erase(Lowered(name)); }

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

private:
    static std::string Lowered(std::string name)
    {
        for (char& c : name)
            c = AsciiLower(c);
        return name;
    }

    const AddRequest& m_request;
    const cSettingsClass& m_settings;
    TypeNameMatcher m_matcher;
    std::set<std::string>& m_taken;
};

// The camera files of one source, one per type and speed, written as its cameras come: the
// lines of a batch are made on the thread that read it (CameraBatches::Prepare), then written
// in the file's order by the reading thread while later batches are still read. A file is
// created (and its name chosen) when its first camera comes; nothing is put in place before
// Finish, so a source that fails on the way leaves nothing behind.
class SourceFiles final : public CameraBatches
{
public:
    SourceFiles(Writer& writer, std::string part) : m_writer(writer), m_part(std::move(part)) {}
    ~SourceFiles() override { Restart(); }
    SourceFiles(const SourceFiles&) = delete;
    SourceFiles& operator=(const SourceFiles&) = delete;

    std::unique_ptr<Batch> Prepare(std::span<const CameraRecord> cameras) const override
    {
        auto lines = std::make_unique<Lines>();
        const SourceStructure structure = m_writer.Structure();
        // Buffers kept across the records: a million-camera source writes a million lines.
        std::string x, y, cameraName, dirType, direction;
        std::size_t group = 0;
        for (const CameraRecord& c : cameras) {
            const int speed = std::clamp(c.speed, 0, 999);
            // Cameras of one type and speed mostly come in runs: the last group is tried first.
            if (group >= lines->groups.size() || lines->groups[group].type != c.type ||
                lines->groups[group].speed != speed) {
                group = 0;
                while (group < lines->groups.size() &&
                       (lines->groups[group].type != c.type || lines->groups[group].speed != speed))
                    ++group;
                if (group == lines->groups.size())
                    lines->groups.push_back(GroupLines{c.type, speed, {}, 0});
            }
            GroupLines& into = lines->groups[group];
            x.clear();
            AppendSourceCoordinate(x, c.longitude);
            y.clear();
            AppendSourceCoordinate(y, c.latitude);
            if (m_writer.NameFor(c, c.type, cameraName))
                ++lines->namesReplaced;
            dirType.clear();
            AppendWholeNumber(dirType, c.dirType);
            direction.clear();
            AppendWholeNumber(direction,
                              c.dirType == CameraRecord::kAllDirections ? 0 : c.direction);
            CameraAsciiRecord record{x, y, cameraName, dirType, direction};
            AppendCameraAsciiRecord(into.text, record, structure);
            into.text += "\r\n";
            ++into.cameras;
            ++lines->perType[static_cast<std::size_t>(std::clamp(c.type, 0, 5))];
        }
        return lines;
    }

    void Take(std::unique_ptr<Batch> batch) override
    {
        const auto& lines = static_cast<const Lines&>(*batch);
        m_namesReplaced += lines.namesReplaced;
        for (std::size_t t = 0; t < m_perType.size(); ++t)
            m_perType[t] += lines.perType[t];
        for (const GroupLines& group : lines.groups) {
            m_cameras += group.cameras;
            if (m_failed)
                continue;
            File* file = FileFor(group.type, group.speed);
            if (!file)
                continue;
            // In pieces of the writer's own buffer size: its buffers then stay that small.
            const std::string_view text = group.text;
            for (std::size_t at = 0; at < text.size(); at += TextWriter::kBufferSize)
                file->writer->Write(text.substr(at, TextWriter::kBufferSize));
            file->cameras += group.cameras;
        }
    }

    void Restart() override
    {
        for (File& file : m_files) {
            file.writer.reset();
            m_writer.Release(file.name);
        }
        m_files.clear();
        m_failed.reset();
        m_cameras = 0;
        m_namesReplaced = 0;
        m_perType = {};
    }

    // Cameras a reader gave in its result: made into lines in runs on up to four threads,
    // written in their order by this one.
    void AddAll(const std::vector<CameraRecord>& cameras)
    {
        constexpr std::size_t kRunCameras = 16 * 1024;
        constexpr std::size_t kMostFormatters = 4;
        const std::span<const CameraRecord> all(cameras);
        const std::size_t formatters =
            std::min<std::size_t>(kMostFormatters, std::thread::hardware_concurrency());
        std::deque<std::future<std::unique_ptr<Batch>>> pending;
        for (std::size_t at = 0; at < all.size(); at += kRunCameras) {
            const auto run = all.subspan(at, std::min(kRunCameras, all.size() - at));
            const auto prepare = [this, run] { return Prepare(run); };
            if (formatters < 2 || all.size() <= kRunCameras) {
                pending.push_back(std::async(std::launch::deferred, prepare));
            } else {
                try {
                    pending.push_back(std::async(std::launch::async, prepare));
                } catch (const std::system_error&) {
                    // No thread to be had: this run is made in turn.
                    pending.push_back(std::async(std::launch::deferred, prepare));
                }
            }
            while (pending.size() > formatters) {
                Take(pending.front().get());
                pending.pop_front();
            }
        }
        while (!pending.empty()) {
            Take(pending.front().get());
            pending.pop_front();
        }
    }

    // Puts every file in place (their syncs overlap) and tells out what was added; false (with
    // every file of the source removed) on failure.
    bool Finish(AddSourceResult& out)
    {
        // The files in the order of their type and speed, as the report lists them.
        std::sort(m_files.begin(), m_files.end(), [](const File& a, const File& b) {
            return std::pair(a.type, a.speed) < std::pair(b.type, b.speed);
        });
        std::optional<Failure> failed = m_failed;
        std::vector<bool> inPlace(m_files.size(), false);
        if (!failed) {
            std::vector<std::future<bool>> closes;
            for (const File& file : m_files) {
                const auto close = [w = file.writer.get()] {
                    return static_cast<bool>(w->Close());
                };
                try {
                    closes.push_back(std::async(std::launch::async, close));
                } catch (const std::system_error&) {
                    closes.push_back(std::async(std::launch::deferred, close));
                }
            }
            for (std::size_t i = 0; i < closes.size(); ++i) {
                inPlace[i] = closes[i].get();
                if (!inPlace[i] && !failed)
                    failed = NotWritten(m_files[i].name);
            }
        }
        if (!failed) {
            for (const File& file : m_files)
                out.files.push_back(AddedFile{file.name, file.type, file.speed, file.cameras});
            out.cameras = m_cameras;
            out.perType = m_perType;
            out.namesReplaced += m_namesReplaced;
            m_files.clear();
            return true;
        }
        // A writer not closed leaves nothing behind; a file put in place is taken away again.
        // The names stay taken, as after any other failed write.
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            m_files[i].writer.reset();
            if (inPlace[i])
                static_cast<void>(
                    DeleteFile(JoinPath(m_writer.Request().targetFolder, m_files[i].name)));
        }
        m_files.clear();
        out.failure = std::move(failed);
        out.failure->subject = out.displayName;
        return false;
    }

private:
    struct GroupLines
    {
        int type = 0;
        int speed = 0;
        // The record lines, each ended by CR LF.
        std::string text;
        std::uint64_t cameras = 0;
    };

    struct Lines final : Batch
    {
        std::vector<GroupLines> groups;
        std::array<std::uint64_t, 6> perType{};
        std::uint64_t namesReplaced = 0;
    };

    struct File
    {
        int type = 0;
        int speed = 0;
        std::string name;
        std::unique_ptr<TextWriter> writer;
        std::uint64_t cameras = 0;
    };

    // The open file of a type and speed, created with its header when first asked for;
    // nullptr (and the source failed) when it cannot be.
    File* FileFor(int type, int speed)
    {
        if (m_last < m_files.size() && m_files[m_last].type == type &&
            m_files[m_last].speed == speed)
            return &m_files[m_last];
        for (m_last = 0; m_last < m_files.size(); ++m_last) {
            if (m_files[m_last].type == type && m_files[m_last].speed == speed)
                return &m_files[m_last];
        }
        File file;
        file.type = type;
        file.speed = speed;
        file.name = m_writer.ChooseName(type, speed, m_part);
        if (file.name.empty()) {
            m_failed = Failure{FailureKind::NotPlaced, {}, "no free camera file name"};
            return nullptr;
        }
        // The writes go to a thread of their own, which also starts the file on its way to
        // the disk: the reading thread goes on joining, and the close finds little to sync.
        file.writer = std::make_unique<TextWriter>(TextWriter::Writes::Background);
        if (!file.writer->Create(JoinPath(m_writer.Request().targetFolder, file.name))) {
            m_failed = NotWritten(file.name);
            m_files.push_back(std::move(file));
            return nullptr;
        }
        WriteCameraAsciiHeader(*file.writer, m_writer.Structure());
        m_files.push_back(std::move(file));
        m_last = m_files.size() - 1;
        return &m_files.back();
    }

    Writer& m_writer;
    std::string m_part;
    std::vector<File> m_files;
    std::size_t m_last = 0;
    // The source's subject is filled in by Finish.
    static Failure NotWritten(const std::string& name)
    {
        return Failure{FailureKind::NotWritten, {}, "cannot be written: " + name};
    }

    std::optional<Failure> m_failed;
    std::uint64_t m_cameras = 0;
    std::uint64_t m_namesReplaced = 0;
    std::array<std::uint64_t, 6> m_perType{};
};

} // namespace

namespace {

SourceReadResult ReadWithReader(SourceFormat format, const SourceReadRequest& request,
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
    return SourceReadResult::NotRead("format not recognised");
}

} // namespace

SourceReadResult ReadCameraSource(SourceFormat format, const SourceReadRequest& request,
                                  const std::shared_ptr<const cSettingsClass>& settings)
{
    SourceReadResult result = ReadWithReader(format, request, settings);
    if (result.failure && result.failure->subject.empty())
        result.failure->subject = request.path;
    return result;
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
        SourceFiles files(writer, SourceNamePart(source.displayName));
        read.batches = &files;
        SourceReadResult got = ReadCameraSource(out.format, read, request.settings);
        if (got.status == SourceReadResult::Status::Stopped) {
            result.stopped = true;
            break;
        }
        result.passedOver.Append(got.passedOver);
        if (got.status == SourceReadResult::Status::Failed) {
            out.failure = Failure{FailureKind::NotRead, source.displayName, got.Reason()};
        } else {
            files.AddAll(got.cameras);
            got.cameras = {};
            if (files.Finish(out))
                result.cameras += out.cameras;
        }
        if (out.failure) {
            ++result.failedSources;
            result.passedOver.Add(source.displayName, 0, out.failure->detail, {});
        }
        result.sources.push_back(std::move(out));
        bytesBefore += static_cast<std::int64_t>(FileSize(source.path).ValueOr(0));
    }
    if (progress && !result.stopped)
        progress(JobProgress{totalBytes, totalBytes, static_cast<std::int64_t>(result.cameras)});
    return result;
}

} // namespace rq
