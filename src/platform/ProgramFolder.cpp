// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolder.h"

#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace rq {

namespace {

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

// Every name in the folder by its lower-case form, so that "settings.ini" keeps
// "Settings.ini" out, as every lookup of the program ignores letter case.
std::map<std::string, std::string> NamesIn(const std::string& folder)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        names.emplace(ToLowerAscii(name), name);
    }
    return names;
}

// Copies one file as every file is written (SafeFile::CreateNew: a hidden temporary file
// beside the target, synced, then put in place without replacing), so a start broken off part
// way leaves no half file that later starts would keep.
Status CopyNewFile(const std::string& source, const std::string& folder, const std::string& name)
{
    const std::string target = JoinPath(folder, name);
    const int in = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        const int error = errno;
        return Failure{FailureKind::NotRead, source, Reason(error), {}, error};
    }
    SafeFile out;
    if (const Status created = out.CreateNew(target); !created) {
        close(in);
        return Failure{FailureKind::NotWritten,
                       "into " + folder,
                       created.Error().detail,
                       {},
                       created.Error().osError};
    }
    std::vector<char> buffer(64 * 1024);
    int error = 0;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0 || !out.Write(buffer.data(), static_cast<std::size_t>(got)))
            break;
    }
    close(in);
    // Shipped files may be read-only; the user's copies are the user's to change.
    if (error == 0 && fchmod(out.Descriptor(), 0644) != 0)
        error = errno;
    if (error != 0) {
        out.Abandon();
        return Failure{FailureKind::NotCopied, source + " to " + target, Reason(error), {}, error};
    }
    if (const Status committed = out.Commit(); !committed) {
        // A copy that another start put there first stays: it has the same bytes.
        struct stat there = {};
        if (lstat(target.c_str(), &there) == 0 && S_ISREG(there.st_mode))
            return {};
        return Failure{FailureKind::NotCopied,
                       source + " to " + target,
                       committed.Error().detail,
                       {},
                       committed.Error().osError};
    }
    return {};
}

Status SeedFolder(const std::string& shipped, const std::string& target)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec)
        return Failure{FailureKind::NotRead, shipped, ec.message(), {}, ec.value()};
    const std::map<std::string, std::string> present = NamesIn(target);
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string source = JoinPath(shipped, name);
        const auto found = present.find(ToLowerAscii(name));
        const bool missing = found == present.end();
        const std::string copy = JoinPath(target, missing ? name : found->second);
        if (entry.is_directory(ec)) {
            if (missing && mkdir(copy.c_str(), 0777) != 0 && errno != EEXIST) {
                const int error = errno;
                return Failure{FailureKind::NotCreated, copy, Reason(error), {}, error};
            }
            // A user's file where the shipped tree has a folder stays as it is, and a link
            // there is never followed: seeding would copy into wherever it points.
            struct stat info
            {
            };
            if (lstat(copy.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            if (Status seeded = SeedFolder(source, copy); !seeded)
                return seeded;
        } else if (missing && entry.is_regular_file(ec)) {
            if (Status copied = CopyNewFile(source, target, name); !copied)
                return copied;
        }
    }
    return {};
}

} // namespace

UserEnvironment ReadUserEnvironment()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    return {xdg ? xdg : "", home ? home : ""};
}

Status SeedProgramFolder(const std::string& shipped, const std::string& target)
{
    return SeedFolder(shipped, target);
}

Result<ProgramFolder> FindProgramFolder(const std::optional<std::string>& chosen,
                                        const std::string& executableFolder,
                                        const UserEnvironment& environment)
{
    // Every failure is said of the program folder.
    const auto failed = [](FailureKind kind, std::string folder, std::string detail = {},
                           int error = 0) {
        return Failure{kind, std::move(folder), std::move(detail), "the program folder", error};
    };
    ProgramFolder found;
    std::string folder;
    if (chosen) {
        folder = WithoutTrailingSlashes(*chosen);
        if (!FolderExists(folder))
            return failed(FailureKind::Missing, folder);
    } else if (FindFileIgnoringCase(executableFolder, "Settings.ini")) {
        folder = WithoutTrailingSlashes(executableFolder);
    } else {
        // The XDG rule: a relative XDG_DATA_HOME is ignored.
        std::string dataHome = environment.xdgDataHome;
        if (dataHome.empty() || dataHome.front() != '/') {
            if (environment.home.empty())
                return failed(FailureKind::NotPlaced, {}, "neither XDG_DATA_HOME nor HOME is set");
            // Ignored as a relative XDG_DATA_HOME is: it would put the folder under the
            // current one.
            if (environment.home.front() != '/')
                return failed(FailureKind::NotPlaced, {},
                              "HOME (" + environment.home + ") is not an absolute path");
            dataHome = JoinPath(environment.home, ".local/share");
        }
        folder = JoinPath(WithoutTrailingSlashes(dataHome), "Radarquill");
        const std::string shipped = (fs::path(executableFolder) / ".." / "share" / "radarquill")
                                        .lexically_normal()
                                        .string();
        const std::string tree = WithoutTrailingSlashes(shipped);
        if (!FolderExists(tree))
            return failed(FailureKind::NotCopied, folder,
                          "the shipped folder " + tree + " is missing");
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !FolderExists(folder))
            return failed(FailureKind::NotCreated, folder, ec ? ec.message() : "it is not a folder",
                          ec.value());
        if (const Status seeded = SeedProgramFolder(tree, folder); !seeded)
            return failed(FailureKind::NotCopied, folder, seeded.Message(), seeded.Error().osError);
        found.installed = true;
    }
    if (access(folder.c_str(), R_OK | X_OK) != 0) {
        const int error = errno;
        return failed(FailureKind::NotRead, folder, Reason(error), error);
    }
    if (access(folder.c_str(), W_OK) != 0) {
        const int error = errno;
        return failed(FailureKind::NotWritten, folder, Reason(error), error);
    }
    found.folder = folder;
    return found;
}

} // namespace rq
