// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "duplicates/DuplicateSearch.h"
#include "export/HeldExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

namespace rq {

// The duplicates an export leaves out, decided over the cameras its held pass reads
// (ExportPassOptions::heldLeaveOut): the same cameras in the same order as RunDuplicatesJob
// takes them, so the same duplicates with the same reasons as LeftOutLines of its result.
class HeldDuplicates final : public HeldLeaveOut
{
public:
    HeldDuplicates(const std::vector<ExportWorkItem>& workList, const DuplicateOptions& options);

    void Take(std::size_t file, std::span<const HeldCamera> cameras) override;
    void EndFile(std::size_t file) override;
    std::optional<std::vector<LeftOutRecord>> Decide(std::stop_token stop,
                                                     const std::function<bool()>& stopped) override;

private:
    // A file's cameras while it is read; then they join all the others.
    struct FileCameras
    {
        std::vector<DuplicateCamera> cameras;
        std::vector<std::uint64_t> lines;
        // Records whose coordinates are no numbers the search can take (the walk passes them
        // over too): never left out, but counted among the file's records.
        std::vector<std::uint64_t> unread;
        std::uint64_t records = 0;
        std::size_t start = 0; // of its cameras among all
    };
    // The place among its file's records of the file's k-th camera searched.
    static std::uint64_t RecordOf(const FileCameras& file, std::uint64_t k);
    std::uint64_t LineOf(std::size_t camera) const;

    std::vector<ExportWorkItem> m_workList;
    DuplicateOptions m_options;
    std::vector<FileCameras> m_files;
    // Every camera in the export's order, and its line: in 32 bits, but for a line past them
    // (kLongLine), which is kept by camera in m_longLines.
    std::vector<DuplicateCamera> m_cameras;
    std::vector<std::uint32_t> m_lines;
    std::vector<std::pair<std::size_t, std::uint64_t>> m_longLines;
};

} // namespace rq
