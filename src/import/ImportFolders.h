// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

class ITrash;

// Names of the plain files of a folder whose last four characters equal the extension
// (".ov2", ".txt"), letter case ignored, in name order ignoring case: the order a user sees
// in a file manager, and the same on every run whatever order the file system lists in.
// Hidden files (names starting with ".") are left out.
std::vector<std::string> SourceFileNames(const std::string& folder, std::string_view extension);

// The number of plain files of the folder whose last four characters equal the extension,
// letter case ignored, hidden ones left out; every plain file when the extension is empty
// (as the target folder is emptied); 0 when the folder does
// not exist. Subfolders are neither counted nor entered.
std::int32_t CountFolderFiles(const std::string& folder, std::string_view extension);

// Deletes every file of the folder, read-only ones too, whatever its name, and every symbolic
// link (never what it points to); subfolders and their contents stay. True when the folder
// exists and holds no file and no link afterwards.
bool DeleteTargetFiles(const std::string& folder);

// What emptying the target folder did with its files.
struct TargetEmptying
{
    struct File
    {
        std::string name;
        std::string reason; // why the trash did not take it
    };
    // The folder holds no file and no link any more.
    bool emptied = false;
    // Files that went to the trash.
    std::int32_t trashed = 0;
    // Files the trash does not take (links, files on a volume without a trash), deleted.
    std::vector<File> deleted;
    // The file the trash failed to take for another reason (no space for its info, no
    // permission): it and every file after it stay, and the folder is not emptied.
    std::optional<File> kept;
};

// DeleteTargetFiles, with every file and link first offered to the trash, so that a user can
// get them back. Without a trash it is DeleteTargetFiles.
TargetEmptying EmptyTargetFolder(const std::string& folder, ITrash* trash);

// False when something stands at the source folder's path that cannot be listed in full (a
// file, a FIFO, a dangling link, a folder that refuses its listing). A missing folder is
// readable: it holds nothing to convert.
bool SourceFolderReadable(const std::string& folder);

// The first of the paths that cannot be opened for reading as an ordinary file (never waiting
// on a FIFO), or nullopt when every one can: checked before the target folder is emptied.
std::optional<std::string> FirstUnreadableFile(const std::vector<std::string>& paths);

} // namespace rq
