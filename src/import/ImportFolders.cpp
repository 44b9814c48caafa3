// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportFolders.h"

#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/ITrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace rq {

namespace {

// The extension has to be four characters long, dot included, or nothing matches. The size test
// comes first because the subtraction would wrap around for a shorter name.
bool HasExtension(std::string_view name, std::string_view extension)
{
    return name.size() >= 4 && EqualsIgnoringCase(name.substr(name.size() - 4), extension);
}

} // namespace

std::vector<std::string> SourceFileNames(const std::string& folder, std::string_view extension)
{
    std::vector<std::string> names;
    // A folder that cannot be listed gives the same empty result as one without matches;
    // SourceFolderReadable tells the two apart.
    auto listing = ListFolderFiles(folder);
    if (!listing)
        return names;
    for (auto& name : listing.Value().names) {
        // Hidden files are passed over, as the catalogue passes over hidden camera files.
        if (HasExtension(name, extension) && !name.starts_with('.'))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareIgnoringCase(a, b) < 0;
    });
    return names;
}

std::int32_t CountFolderFiles(const std::string& folder, std::string_view extension)
{
    if (!FolderExists(folder))
        return 0;
    auto listing = ListFolderFiles(folder);
    if (!listing)
        return 0;
    // Counted in 64 bits and capped at the end, so the narrower result cannot overflow.
    std::int64_t count = 0;
    for (const auto& name : listing->names) {
        // An empty extension also skips the hidden-file test, so hidden files count then.
        if (extension.empty() || (HasExtension(name, extension) && !name.starts_with('.')))
            ++count;
    }
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

bool DeleteTargetFiles(const std::string& folder)
{
    if (!FolderExists(folder))
        return false;
    // Links too: a dangling one named like an output file would lead the output elsewhere.
    auto listing = ListFolderFilesAndLinks(folder);
    if (!listing)
        return false;
    for (const auto& name : listing->names)
        static_cast<void>(DeleteFile(JoinPath(folder, name))); // a file that stays is seen below
    // A second listing decides, not the results of the single deletions. One that is incomplete
    // counts as failure, because a file could remain unseen.
    auto after = ListFolderFilesAndLinks(folder);
    return after && after->complete && after->names.empty();
}

TargetEmptying EmptyTargetFolder(const std::string& folder, ITrash* trash)
{
    TargetEmptying result;
    // Without a trash, or without the folder, control goes straight to DeleteTargetFiles, which
    // reports a missing folder as not emptied.
    if (trash && FolderExists(folder)) {
        auto listing = ListFolderFilesAndLinks(folder);
        if (!listing)
            return result;
        for (const auto& name : listing->names) {
            const Status moved = trash->MoveToTrash(JoinPath(folder, name));
            if (moved) {
                if (result.trashed < std::numeric_limits<std::int32_t>::max())
                    ++result.trashed;
            } else if (moved.Is(FailureKind::NotTaken)) {
                result.deleted.push_back({name, moved.Error().detail});
            } else {
                // Deleting what the trash failed to take would lose it: the emptying stops.
                result.kept = {name, moved.Error().detail};
                // The result keeps emptied false, while the files moved so far stay in the trash
                // and in the count.
                return result;
            }
        }
    }
    // Reached only when no move failed for another reason. It removes what the trash did not take
    // and checks that nothing is left.
    result.emptied = DeleteTargetFiles(folder);
    return result;
}

bool SourceFolderReadable(const std::string& folder)
{
    std::error_code ec;
    // The link itself is examined, so a dangling one does not pass for a missing folder. With the
    // error code the call reports failures without throwing.
    const auto status = std::filesystem::symlink_status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    if (!FolderExists(folder))
        return false;
    const auto listing = ListFolderFiles(folder);
    return listing && listing->complete;
}

std::optional<std::string> FirstUnreadableFile(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info
        {
        };
        // Opening is not proof enough: a folder opens for reading too, and only the file type
        // rules it out.
        const bool readable = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        if (fd >= 0)
            ::close(fd);
        if (!readable)
            return path;
    }
    return std::nullopt;
}

} // namespace rq
