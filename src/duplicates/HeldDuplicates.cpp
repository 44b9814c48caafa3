// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/HeldDuplicates.h"

#include "duplicates/DuplicatesJob.h"
#include "export/DecidedCameras.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace rq {

namespace {

constexpr std::uint32_t kLongLine = 0xFFFFFFFFu;
constexpr std::uintmax_t kMostRoom = std::uintmax_t{1} << 24;

} // namespace

HeldDuplicates::HeldDuplicates(const std::vector<ExportWorkItem>& workList,
                               const DuplicateOptions& options)
    : m_workList(workList), m_options(options), m_files(workList.size())
{
    // A camera line takes some 30 bytes: room for them all at once, not grown step by step
    // (each step of a large vector is fresh memory to fault in; room not used is never).
    std::uintmax_t bytes = 0;
    for (const ExportWorkItem& item : workList) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(item.path, error);
        if (!error)
            bytes += size;
    }
    // Not more than a large collection needs at once, whatever the files' sizes claim.
    const auto room = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes / 24, kMostRoom));
    m_cameras.reserve(room);
    m_lines.reserve(room);
}

void HeldDuplicates::Take(std::size_t file, std::span<const HeldCamera> cameras)
{
    if (file >= m_files.size())
        return;
    FileCameras& f = m_files[file];
    // Every camera of a file has the speed of its name: it is read once.
    const bool hasSpeed = HasSpeed(m_workList[file].speedText);
    for (const HeldCamera& c : cameras) {
        const std::uint64_t record = f.records++;
        double longitude = 0.0;
        double latitude = 0.0;
        if (!ReadCoordinateText(c.x, longitude) || !ReadCoordinateText(c.y, latitude)) {
            f.unread.push_back(record);
            continue;
        }
        f.cameras.push_back(DuplicateCamera::At(longitude, latitude, c.type, hasSpeed,
                                                DirectionOf(c.dirType, c.direction)));
        f.lines.push_back(c.line);
    }
}

void HeldDuplicates::EndFile(std::size_t file)
{
    if (file >= m_files.size())
        return;
    FileCameras& f = m_files[file];
    f.start = m_cameras.size();
    m_cameras.insert(m_cameras.end(), f.cameras.begin(), f.cameras.end());
    for (const std::uint64_t line : f.lines) {
        if (line >= kLongLine)
            m_longLines.emplace_back(m_lines.size(), line);
        m_lines.push_back(line >= kLongLine ? kLongLine : static_cast<std::uint32_t>(line));
    }
    std::vector<DuplicateCamera>().swap(f.cameras);
    std::vector<std::uint64_t>().swap(f.lines);
}

std::uint64_t HeldDuplicates::LineOf(std::size_t camera) const
{
    if (m_lines[camera] != kLongLine)
        return m_lines[camera];
    const auto found = std::lower_bound(
        m_longLines.begin(), m_longLines.end(), camera,
        [](const std::pair<std::size_t, std::uint64_t>& l, std::size_t c) { return l.first < c; });
    return found != m_longLines.end() && found->first == camera ? found->second : kLongLine;
}

std::uint64_t HeldDuplicates::RecordOf(const FileCameras& file, std::uint64_t k)
{
    std::uint64_t record = k;
    for (const std::uint64_t unread : file.unread) {
        if (unread > record)
            break;
        ++record;
    }
    return record;
}

std::optional<std::vector<LeftOutRecord>>
HeldDuplicates::Decide(std::stop_token stop, const std::function<bool()>& stopped)
{
    if (stopped && stopped())
        return std::nullopt;
    const DuplicateFindings findings = FindDuplicates(m_cameras, m_options, stop);
    if (findings.stopped || (stopped && stopped()))
        return std::nullopt;

    std::vector<std::size_t> starts;
    starts.reserve(m_files.size());
    for (const FileCameras& f : m_files)
        starts.push_back(f.start);
    // The file of a camera: the last to start at or before it (files without cameras start
    // where the next does, and hold none).
    const auto fileOf = [&starts](std::uint32_t camera) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), camera) -
                                        starts.begin() - 1);
    };
    std::vector<LeftOutRecord> leaveOut;
    leaveOut.reserve(findings.duplicates.size());
    // The duplicates come in the cameras' order, which is the export's: file, then line.
    for (const DuplicateOf& d : findings.duplicates) {
        const std::size_t file = fileOf(d.camera);
        const std::size_t keptFile = fileOf(d.kept);
        leaveOut.push_back(
            {file, RecordOf(m_files[file], d.camera - starts[file]), LineOf(d.camera),
             m_cameras[d.camera].type,
             DuplicateReasonText(BaseName(m_workList[keptFile].path), LineOf(d.kept), d.metres)});
    }
    return leaveOut;
}

} // namespace rq
