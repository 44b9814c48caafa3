// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/MapCameras.h"

#include "core/DataFolders.h"
#include "core/NumberText.h"
#include "export/CameraRecordRules.h"
#include "export/ExportWorkList.h"
#include "map/WebMercator.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace rq {

namespace {

// Turns camera files into a MapCameraSet that the map can draw. LoadMapCameras reads files through
// LoadFile, which asks the export's rules about each line and passes the exported ones to
// MapCameraSet::Add. Add checks the place, converts it to whole units, and packs the five texts
// into one shared string that the camera refers to by offset. With several threads each file fills
// a set of its own, and Append joins them by shifting file numbers and text offsets. Lines the
// export passed over come in separately, after their files are in the set.
std::uint32_t ToUnits(double world)
{
    // World 0.5 becomes 1073741824. World 1.0, which longitude 180 gives, would become 2^31, so
    // the clamp keeps it at 2^31 - 1 and every coordinate fits in 31 bits.
    const double scaled = std::floor(world * MapCamera::kUnits);
    return static_cast<std::uint32_t>(std::clamp(scaled, 0.0, MapCamera::kUnits - 1.0));
}

} // namespace

bool ReadCoordinate(std::string_view text, double& value)
{
    // std::from_chars takes a leading minus but not a plus, so one plus is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "12.5abc" fails. The isfinite test is needed because
    // from_chars also accepts "inf" and "nan". After a failure value may already have been
    // overwritten, as 12.5 is here, so callers must look at the result first.
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Returns the index that cameras keep in their file field. Paths are not compared, so adding the
// same file twice gives two entries.
std::uint32_t MapCameraSet::AddFile(const MapFile& file)
{
    m_files.push_back({file.path, file.name, file.speedText, file.fileType});
    return static_cast<std::uint32_t>(m_files.size() - 1);
}

void MapCameraSet::PutText(std::string_view text)
{
    // The length has to fit the two bytes in front of the text, so a longer text is cut to 65535
    // bytes. The low byte goes first: a length of 300 is stored as 44, 1, and TextOf must read it
    // back in that order.
    const auto size = static_cast<std::uint16_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint16_t>::max()));
    m_texts.push_back(static_cast<char>(size & 0xFF));
    m_texts.push_back(static_cast<char>(size >> 8));
    m_texts.append(text.data(), size);
}

bool MapCameraSet::SetPlace(MapCamera& camera, double lon, double lat)
{
    // Everything is tested before the camera is touched, which is what leaves it unchanged on
    // failure. Latitudes between the Mercator limit and 90 pass here, and ToWorld then moves them
    // to the edge of the map.
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180.0 ||
        std::fabs(lat) > 90.0)
        return false;
    const WorldPoint world = ToWorld(lon, lat);
    camera.x = ToUnits(world.x);
    camera.y = ToUnits(world.y);
    return true;
}

void MapCameraSet::SetDirection(MapCamera& camera, std::string_view dirType,
                                std::string_view direction)
{
    // The old arrow is cleared first, so that changing a camera to DirType 0 removes it; the other
    // flags stay as they are.
    camera.flags &= static_cast<std::uint8_t>(~MapCamera::kHasDirection);
    camera.direction = 0.0f;
    if (dirType != "0" && ReadLeadingNumber(dirType) != 0.0) {
        camera.flags |= MapCamera::kHasDirection;
        // fmod keeps the sign of its first argument, so negative angles need a full turn added:
        // 450 becomes 90, and -90 becomes 270.
        const double degrees = std::fmod(ReadLeadingNumber(direction), 360.0);
        camera.direction = static_cast<float>(degrees < 0.0 ? degrees + 360.0 : degrees);
    }
}

std::uint64_t MapCameraSet::StoreTexts(const MapCameraText& text)
{
    // The offset is taken before anything is written, so it points at the length of the first
    // text. The order of the list is the order in which TextOf hands the parts back.
    const std::uint64_t at = m_texts.size();
    for (std::string_view t : {text.x, text.y, text.name, text.dirType, text.direction})
        PutText(t);
    return at;
}

bool MapCameraSet::Add(std::uint32_t file, std::uint32_t line, int type, double lon, double lat,
                       const MapCameraText& text, bool skipped)
{
    MapCamera camera;
    if (!SetPlace(camera, lon, lat))
        return false;
    camera.file = file;
    camera.line = line;
    camera.type = static_cast<std::uint8_t>(std::clamp(type, 0, 5));
    // Assigned before SetDirection, which adds its own bit to the flags; the other way round the
    // arrow would be lost.
    camera.flags = skipped ? MapCamera::kSkipped : 0;
    SetDirection(camera, text.dirType, text.direction);
    // Reached only once the place is accepted, so a refused camera leaves no texts behind in the
    // store.
    camera.text = StoreTexts(text);
    m_cameras.push_back(camera);
    return true;
}

MapCameraText MapCameraSet::TextOf(const MapCamera& camera) const
{
    // The texts lie back to back, so each is found by stepping over those before it. The views
    // point into the store and stop being valid when it grows.
    std::array<std::string_view, 5> parts;
    std::size_t at = static_cast<std::size_t>(camera.text);
    for (std::string_view& part : parts) {
        // Without the cast to unsigned char, a length byte above 127 could turn negative where
        // char is signed and spoil the sum.
        const auto size = static_cast<std::size_t>(static_cast<unsigned char>(m_texts[at])) |
                          static_cast<std::size_t>(static_cast<unsigned char>(m_texts[at + 1]))
                              << 8;
        part = std::string_view(m_texts.data() + at + 2, size);
        at += 2 + size;
    }
    return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

namespace {

enum class FileOutcome { NotOpened, Failed, Read };

// The cameras of one file, by the export's own decision on each line, added to set.
FileOutcome LoadFile(const MapFile& file, const TypeNameMatcher& matcher, SourceStructure structure,
                     MapCameraSet& set, TextReader& reader, CameraLineFields& scratch)
{
    if (!reader.Open(file.path))
        return FileOutcome::NotOpened;
    const auto typeOfName = [&matcher](std::string_view name) { return matcher.MatchPadded(name); };
    // Added only after the file has opened, so a file that cannot be opened has no entry in the
    // set.
    const std::uint32_t fileIndex = set.AddFile(file);
    std::uint32_t line = 0;
    std::string_view block;
    ScannedCameraLine scanned;
    while (reader.ReadBlock(block)) {
        const char* p = block.data();
        const char* const end = p + block.size();
        while (p < end) {
            p = ScanCameraLine(p, end, scanned);
            // Counted before the line is judged, so that lines left out still count and the number
            // matches the line's place in the file.
            ++line;
            const CameraRecordDecision d =
                DecideScannedCameraLine(scanned, scratch, file.fileType, structure, typeOfName);
            if (d.verdict != CameraRecordDecision::Verdict::Exported)
                continue;
            double lon = 0.0;
            double lat = 0.0;
            if (!ReadCoordinate(d.x, lon) || !ReadCoordinate(d.y, lat))
                continue;
            set.Add(fileIndex, line, d.type, lon, lat, {d.x, d.y, d.name, d.dirType, d.direction},
                    false);
        }
    }
    // A read error ends the loop just as the end of the file does, and only this tells them apart.
    // Cameras read before the error stay in the set, though the file is reported as unreadable.
    const bool failed = reader.Failed();
    reader.Close();
    return failed ? FileOutcome::Failed : FileOutcome::Read;
}

// Threads that read files side by side: up to four, one per file, none beside the caller's
// on a machine of one or two processors.
std::size_t LoadThreads(std::size_t files)
{
    // hardware_concurrency may return 0 when the number is unknown, which also leads to one
    // thread. With 8 processors and 10 files the result is 4; with 3 processors it is 2.
    const std::size_t processors = std::thread::hardware_concurrency();
    if (files <= 1 || processors <= 2)
        return 1;
    return std::min({std::size_t{4}, processors - 1, files});
}

// A camera line is rarely shorter than 25 bytes; its texts take about its length.
void ReserveFor(MapCameraSet& set, std::size_t bytes)
{
    set.Reserve(set.Size() + bytes / 25, bytes);
}

} // namespace

void MapCameraSet::Append(MapCameraSet&& other)
{
    // Both bases are taken before anything is appended. If this set already holds 3 files, the
    // other's file 0 becomes 3, and its text offsets move up by the bytes already stored here.
    const auto fileBase = static_cast<std::uint32_t>(m_files.size());
    const std::uint64_t textBase = m_texts.size();
    for (File& file : other.m_files)
        m_files.push_back(std::move(file));
    m_texts.append(other.m_texts);
    for (MapCamera camera : other.m_cameras) {
        camera.file += fileBase;
        camera.text += textBase;
        m_cameras.push_back(camera);
    }
    other = MapCameraSet();
}

MapLoadResult LoadMapCameras(const std::vector<MapFile>& files, const cSettingsClass& settings,
                             MapCameraSet& set)
{
    const TypeNameMatcher matcher(settings.TypeSearchPatterns());
    const SourceStructure structure = settings.SourceStructure();
    std::vector<std::size_t> sizes;
    std::size_t bytes = 0;
    for (const MapFile& file : files) {
        // The size only guides how much room to reserve, so a file whose size cannot be found
        // counts as 0 and is still read.
        sizes.push_back(static_cast<std::size_t>(FileSize(file.path).ValueOr(0)));
        bytes += sizes.back();
    }
    std::vector<FileOutcome> outcomes(files.size(), FileOutcome::NotOpened);
    const std::size_t threads = LoadThreads(files.size());
    if (threads <= 1) {
        ReserveFor(set, bytes);
        TextReader reader;
        CameraLineFields scratch;
        for (std::size_t i = 0; i < files.size(); ++i)
            outcomes[i] = LoadFile(files[i], matcher, structure, set, reader, scratch);
    } else {
        // Each file into a set of its own, taken in turn by whichever thread is free; the sets
        // are then joined in the files' order, so the cameras stand as one thread reads them.
        std::vector<MapCameraSet> parts(files.size());
        // Each next++ hands out an index once, so no two threads share a file, a part or an
        // outcome, and those need no lock.
        std::atomic<std::size_t> next{0};
        std::exception_ptr error;
        std::mutex errorLock;
        const auto work = [&] {
            try {
                TextReader reader;
                CameraLineFields scratch;
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    ReserveFor(parts[i], sizes[i]);
                    outcomes[i] = LoadFile(files[i], matcher, structure, parts[i], reader, scratch);
                }
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // for the caller. Moving next to the end stops the threads from taking further
                // files; those already being read are finished.
                const std::lock_guard<std::mutex> lock(errorLock);
                error = std::current_exception();
                next = files.size();
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                // Letting this exception out would destroy helpers that are still joinable, which
                // ends the program.
                break; // fewer threads, same result
            }
        }
        // The calling thread works too, which is why the loop above starts at 1.
        work();
        for (std::thread& helper : helpers)
            helper.join();
        // Read after the joins, so no thread can still be writing it. Nothing has been added to
        // set yet, so a failure here leaves it as it was.
        if (error)
            std::rethrow_exception(error);
        ReserveFor(set, bytes);
        for (MapCameraSet& part : parts)
            set.Append(std::move(part));
    }
    MapLoadResult result;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (outcomes[i] == FileOutcome::Read)
            ++result.filesRead;
        else
            result.unreadable.push_back(files[i].path);
    }
    return result;
}

bool AddPassedOverLine(MapCameraSet& set, std::uint32_t file, std::uint32_t line, int fileType,
                       std::string_view text)
{
    CameraLineFields fields;
    SplitCameraLine(TrimBlanks(text), fields);
    if (fields.count < 2 || !IsWholeNumberText(fields.fields[0]) ||
        !IsWholeNumberText(fields.fields[1]))
        return false;
    double lon = 0.0;
    double lat = 0.0;
    if (!ReadCoordinate(fields.fields[0], lon) || !ReadCoordinate(fields.fields[1], lat))
        return false;
    const std::string_view name = fields.count >= 3 ? fields.fields[2] : std::string_view();
    // The direction type "0" means no arrow is drawn. Add still refuses a place out of range, and
    // its answer is passed on.
    return set.Add(file, line, fileType, lon, lat,
                   {fields.fields[0], fields.fields[1], name, "0", "0"}, true);
}

std::size_t AddPassedOverLines(MapCameraSet& set, const std::vector<PassedOverLine>& lines)
{
    // The keys are views of the paths held by the set, which holds because the loop below adds
    // cameras but no files. For a path that occurs twice, emplace keeps the first entry.
    std::unordered_map<std::string_view, std::uint32_t> files;
    for (std::uint32_t i = 0; i < set.Files().size(); ++i)
        files.emplace(set.Files()[i].path, i);
    std::size_t added = 0;
    for (const PassedOverLine& line : lines) {
        const auto found = files.find(line.path);
        // A line number too large for 32 bits is skipped, since the cast below would turn it into
        // a different line.
        if (found == files.end() || line.line > std::numeric_limits<std::uint32_t>::max())
            continue;
        const int type = set.Files()[found->second].fileType;
        if (AddPassedOverLine(set, found->second, static_cast<std::uint32_t>(line.line), type,
                              line.text))
            ++added;
    }
    return added;
}

MapFile MapFileOfEntry(const AppState& state, const CatalogueEntry& entry, int list)
{
    MapFile file;
    file.path = JoinPath(CameraFolder(state), entry.fileName);
    file.name = entry.fileName;
    file.fileType = list;
    // The speed is taken from the entry's name, while the path uses its fileName. The state's
    // settings must be set, as the pointer is not checked.
    file.speedText = SpeedFromFileName(entry.name, state.settings->UnitSearchPatterns());
    return file;
}

std::vector<MapFile> MapFilesOfLastExport(const AppState& state)
{
    std::vector<MapFile> files;
    for (const ExportWorkItem& item : state.exportWorkList)
        files.push_back({item.path, BaseName(item.path), item.fileType, item.speedText});
    return files;
}

} // namespace rq
