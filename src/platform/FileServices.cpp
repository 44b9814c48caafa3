// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileServices.h"

#include "platform/AsciiText.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rq {

namespace {

// Answers questions about files and folders, and lists, finds, removes, renames and writes them,
// turning error codes into Failure values. ListFolder is the common walk: the wildcard listing and
// the search for a plain file filter the names it returns. DeleteFile and CreateFolder judge by
// what stands at the path afterwards, and use the error of the call itself only for the failure's
// words. Nothing is remembered between calls, so an answer can be outdated by the time of the next
// one.
bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

// "*" and "?" only; enough for the program's own listings.
bool WildcardMatches(std::string_view pattern, std::string_view name)
{
    // starP is the place of the latest "*" and starN where the text after it was last tried. For
    // "*.asc" and "a.b.asc" the "." at 1 matches but "b" does not, so the star takes over "a.",
    // then "a.b", and the rest matches from 3.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so that a "*" in the name cannot use up the
        // pattern's star as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Only the latest star has to give way: whatever an earlier one could take in
            // addition, this one can take as well.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing at all, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Missing for "no such file or folder", NotRead for every other refusal, with the system's words.
Failure ReadFailureOf(const std::string& path, const std::error_code& ec)
{
    const bool missing = ec == std::errc::no_such_file_or_directory;
    return {
        missing ? FailureKind::Missing : FailureKind::NotRead, path, ec.message(), {}, ec.value()};
}

} // namespace

bool FolderExists(const std::string& path)
{
    std::error_code ec;
    // is_directory follows links, so a link to a folder counts as one. An error leaves the answer
    // false.
    return !path.empty() && fs::is_directory(path, ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return false;
    // Hidden goes by the name in the path, even when that is a link to a file with another name.
    return !IsHiddenName(fs::path(path).filename().string());
}

namespace {

Result<FolderListing> ListFolder(const std::string& folder, bool links)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return ReadFailureOf(folder, ec);
    FolderListing listing;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            listing.complete = false;
            break;
        }
        // Kept apart from ec: an entry whose type cannot be read is left out without ending the
        // walk or clearing complete.
        std::error_code typeError;
        // is_regular_file follows a link, so a link to a plain file is listed either way; `links`
        // adds those that dangle or lead to something else.
        if (it->is_regular_file(typeError) || (links && it->is_symlink(typeError)))
            listing.names.push_back(it->path().filename().string());
    }
    // A failed increment can leave the iterator equal to end, which stops the loop before the test
    // inside it runs; the error is caught here.
    if (ec)
        listing.complete = false;
    return listing;
}

} // namespace

Result<FolderListing> ListFolderFiles(const std::string& folder)
{
    return ListFolder(folder, false);
}

Result<FolderListing> ListFolderFilesAndLinks(const std::string& folder)
{
    return ListFolder(folder, true);
}

FolderListing ListFilesWildcard(const std::string& folder, std::string_view pattern)
{
    FolderListing result;
    auto all = ListFolderFiles(folder);
    // The reason is dropped here: a folder that cannot be listed looks like an empty, incomplete
    // listing.
    if (!all) {
        result.complete = false;
        return result;
    }
    result.complete = all->complete;
    for (auto& name : all.Value().names) {
        if (!IsHiddenName(name) && WildcardMatches(pattern, name))
            result.names.push_back(std::move(name));
    }
    return result;
}

std::optional<std::string> FindFileIgnoringCase(const std::string& folder, std::string_view name)
{
    std::string exact = JoinPath(folder, name);
    if (FileExists(exact))
        return exact;
    auto all = ListFolderFiles(folder);
    if (!all)
        return std::nullopt;
    // With several spellings and no exact one, the first in listing order wins, and that order is
    // up to the file system.
    for (const auto& candidate : all->names) {
        if (!IsHiddenName(candidate) && EqualsIgnoringCase(candidate, name))
            return JoinPath(folder, candidate);
    }
    return std::nullopt;
}

std::optional<std::string> FindOtherEntryIgnoringCase(const std::string& folder,
                                                      std::string_view name)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    // Holds the latest spelling that matches while the walk goes on looking for the exact one,
    // which ends it. The entry's type is not tested here.
    std::optional<std::string> found;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string candidate = it->path().filename().string();
        if (IsHiddenName(candidate) || !EqualsIgnoringCase(candidate, name))
            continue;
        found = JoinPath(folder, candidate);
        if (candidate == name)
            break;
    }
    return found;
}

Status DeleteFile(const std::string& path)
{
    std::error_code removeError;
    fs::remove(path, removeError);
    std::error_code ec;
    // A file that was already gone counts as deleted. symlink_status looks at the link itself, so
    // a dangling link that remains is still seen.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return {};
    return Failure{FailureKind::NotRemoved,
                   path,
                   removeError ? removeError.message() : "",
                   {},
                   removeError.value()};
}

Status CreateFolder(const std::string& path)
{
    std::error_code ec;
    std::error_code createError;
    // A dangling link counts as something there and gives file_exists as the reason.
    if (fs::exists(fs::symlink_status(path, ec)))
        createError = std::make_error_code(std::errc::file_exists);
    else
        fs::create_directory(path, createError);
    // Also true for a folder that stood there before, a link to one, or one another process made
    // in the meantime.
    if (fs::is_directory(path, ec))
        return {};
    return Failure{FailureKind::NotCreated,
                   path,
                   createError ? createError.message() : "",
                   {},
                   createError.value()};
}

Status RenameFile(const std::string& oldPath, const std::string& newPath)
{
    std::error_code ec;
    if (!fs::is_regular_file(oldPath, ec))
        return Failure{FailureKind::Missing, oldPath, "it is no ordinary file"};
    // rename replaces a file that already stands at newPath, so a caller who wants to keep it must
    // look first.
    fs::rename(oldPath, newPath, ec);
    if (ec)
        return Failure{
            FailureKind::NotRenamed, oldPath + " to " + newPath, ec.message(), {}, ec.value()};
    return {};
}

Result<std::uint64_t> FileSize(const std::string& path)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // On an error file_size returns the largest value of its type, so ec decides before size is
    // used.
    if (ec)
        return ReadFailureOf(path, ec);
    return static_cast<std::uint64_t>(size);
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    // An empty folder adds no "/", which would turn a relative name into one under the root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsRegularFile(int fd)
{
    struct stat info
    {
    };
    // Asks the descriptor, not a path, so the answer holds for what was opened even if the name
    // has since been given to another file.
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

Status WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // Nothing was written when a signal cut the call short, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, and trying it again could loop for ever.
            const int error = written == 0 ? ENOSPC : errno;
            return Failure{
                FailureKind::NotWritten, {}, std::generic_category().message(error), {}, error};
        }
        // A write may take only a part: after 4 of 10 bytes, the next call offers the 6 that start
        // at data + 4.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::string ExecutableFolder()
{
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link in /proc the current folder stands in for the executable's.
    if (ec)
        return fs::current_path(ec).string();
    return exe.parent_path().string();
}

} // namespace rq
