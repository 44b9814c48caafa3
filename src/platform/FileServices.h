// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// Folder and file operations over std::filesystem. Paths are plain text joined with "/".
// Every failure comes back as a Result or Status naming the path and the system's words;
// questions ("is it a folder") answer with a bool. Nothing throws.

bool FolderExists(const std::string& path);
// True for an ordinary file (not a folder, not hidden).
bool FileExists(const std::string& path);

// Names (no path) of the plain files of a folder in listing order; subfolders left out.
// Missing or NotRead when the folder cannot be listed at all; a listing that breaks off part way
// returns what it found so far with `complete` cleared.
struct FolderListing
{
    std::vector<std::string> names;
    bool complete = true;
};
Result<FolderListing> ListFolderFiles(const std::string& folder);
// The same for emptying a folder: plain files and symbolic links (whatever they point to, or
// dangling), never following a link.
Result<FolderListing> ListFolderFilesAndLinks(const std::string& folder);

// Plain, visible files whose names match a DOS-style wildcard ("*.asc", "*.ini": "*" any run,
// "?" one character), letter case ignored. Hidden files are those whose names start with ".".
FolderListing ListFilesWildcard(const std::string& folder, std::string_view pattern);

// Finds a file of `folder` whose name equals `name` ignoring ASCII letter case; the exact
// name is preferred. Returns the full path, or nullopt.
std::optional<std::string> FindFileIgnoringCase(const std::string& folder, std::string_view name);
// The same for any entry that is not a plain file: a folder, a link to nothing, a FIFO of that
// name. Only where FindFileIgnoringCase found nothing, so that a file that is there but cannot
// be read as one is named rather than taken for missing.
std::optional<std::string> FindOtherEntryIgnoringCase(const std::string& folder,
                                                      std::string_view name);

// Removes a file, read-only or not, or a symbolic link itself (never what it points to).
// Succeeds when nothing is left at the path afterwards; NotRemoved otherwise.
Status DeleteFile(const std::string& path);

// Creates the folder `path` when nothing is there (its parent must exist). Succeeds when a
// folder is there afterwards; NotCreated for a file or a dangling link in its place, or a
// refusal.
Status CreateFolder(const std::string& path);

// Gives an ordinary file a new path: Missing when oldPath is no ordinary file, NotRenamed when
// the system refuses.
Status RenameFile(const std::string& oldPath, const std::string& newPath);

// Size of an ordinary file; Missing or NotRead.
Result<std::uint64_t> FileSize(const std::string& path);

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// The last part of a path: what follows its last "/" (the whole path without one).
std::string BaseName(std::string_view path);
// The path without the "/"s at its end; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path);

// Whether the open descriptor is an ordinary file (not a FIFO, device or folder).
bool IsRegularFile(int fd);

// Writes all of size bytes to fd, again after a signal interrupted a write. NotWritten with the
// system's words and errno when it could not (ENOSPC for a write that took nothing); the
// subject is empty, since only the caller knows what the descriptor is.
Status WriteAll(int fd, const char* data, std::size_t size);

// The folder that holds the running executable, without trailing separator.
std::string ExecutableFolder();

} // namespace rq
