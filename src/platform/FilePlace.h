// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace rq {

// Where a path leads, links resolved: an existing file by its device and inode (so that two
// names of one file, a link or a hard link, are the same place), a missing one by its folder's
// device and inode and its name, ignoring ASCII case (where a writer would create it). Used to keep
// one output from overwriting another file the program owns.
struct FilePlace
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // only for a missing file
    // The folder that holds the name, by device and inode.
    dev_t folderDevice = 0;
    ino_t folderInode = 0;

    bool SameAs(const FilePlace& other) const;
    // Whether the file is, or would be created, directly in that folder.
    bool InFolder(const FilePlace& folder) const;
};

// Nullopt when neither the path nor its folder can be reached.
std::optional<FilePlace> PlaceOf(const std::string& path);

} // namespace rq
