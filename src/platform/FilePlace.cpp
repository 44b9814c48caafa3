// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilePlace.h"

#include "platform/AsciiText.h"

#include <sys/stat.h>

namespace rq {

// Tells whether two paths lead to the same place from what stat reported. PlaceOf fills a
// FilePlace once, and SameAs and InFolder compare its fields without going back to the disk. A
// result is therefore a snapshot, to be taken anew after files were created or removed.
bool FilePlace::SameAs(const FilePlace& other) const
{
    if (exists || other.exists)
        return exists && other.exists && device == other.device && inode == other.inode;
    // Names compare ignoring ASCII case, as the program finds its files: a new settings.ini
    // would be read as the missing Settings.ini.
    return folderDevice == other.folderDevice && folderInode == other.folderInode &&
           EqualsIgnoringCase(name, other.name);
}

bool FilePlace::InFolder(const FilePlace& folder) const
{
    return folder.exists && folderDevice == folder.device && folderInode == folder.inode;
}

std::optional<FilePlace> PlaceOf(const std::string& path)
{
    FilePlace place;
    std::string folder = ".";
    std::string name = path;
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos) {
        // For "/a.ini" the slash is at 0 and substr(0, 0) would be empty, so the root is named
        // outright.
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) == 0) {
        place.folderDevice = info.st_dev;
        place.folderInode = info.st_ino;
    }
    if (::stat(path.c_str(), &info) == 0) {
        place.exists = true;
        place.device = info.st_dev;
        place.inode = info.st_ino;
        return place;
    }
    // Still 0 means the folder's stat failed too: a missing file then has nothing to be known by.
    if (place.folderInode == 0)
        return std::nullopt;
    place.name = name;
    return place;
}

} // namespace rq
