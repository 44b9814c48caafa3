// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "duplicates/DuplicatesJob.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rq {

class ITrash;

// What became of each camera file the removal touched, in work-list order.
struct DuplicateRemoval
{
    struct File
    {
        enum class Outcome {
            Removed,     // written without the lines; the old file went to the trash
            Changed,     // the file is not what the search read (a line moved, the file
                         // changed on disk): left as it was
            NotRead,     // could not be read: left as it was
            WriteFailed, // could not be written: left as it was
        };
        std::string path;
        Outcome outcome = Outcome::Removed;
        std::size_t lines = 0; // lines removed (with Removed), or that were to go
    };
    std::vector<File> files;

    std::size_t LinesRemoved() const;
    std::size_t FilesRemovedFrom() const;
};

// Takes the given duplicates (indexes of result.cameras) out of their camera files through the
// camera-file editor: each file is read again, each of its lines must still hold the camera
// the search found there (its place to 1e-7 degrees), and the file is written without those
// lines, every other byte as it was, the old version going to the trash first. A file that
// fails any of that is left as it was and named; the others are still done. Kept cameras are
// never among the lines removed, whatever is asked.
DuplicateRemoval RemoveDuplicateLines(const DuplicatesResult& result,
                                      const std::vector<std::uint32_t>& duplicates, ITrash* trash);

} // namespace rq
