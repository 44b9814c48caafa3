// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rq {

namespace {

constexpr std::string_view kTemporarySuffix = ".partial";
constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kJournalTitle = "Radarquill append journal";
// A temporary file's name holds the target's name; cut so that the whole stays a valid name.
constexpr std::size_t kNameRoom = 200;

struct PathParts
{
    std::string folder; // "." when the path has no folder
    std::string name;
};

PathParts SplitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string Join(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// "." + the target's name (cut) + "." : every temporary file of one target starts so.
std::string TemporaryPrefix(const std::string& name)
{
    return "." + name.substr(0, std::min(name.size(), kNameRoom)) + ".";
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The process id in a temporary name ".<name>.<pid>.<counter>.partial", or 0.
long TemporaryOwner(std::string_view name)
{
    if (name.empty() || name.front() != '.' || !EndsWith(name, kTemporarySuffix))
        return 0;
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t counterDot = name.rfind('.');
    if (counterDot == std::string_view::npos || counterDot == 0)
        return 0;
    const std::string_view counter = name.substr(counterDot + 1);
    const std::size_t pidDot = name.rfind('.', counterDot - 1);
    if (pidDot == std::string_view::npos || counter.empty() ||
        counter.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return 0;
    const std::string_view pid = name.substr(pidDot + 1, counterDot - pidDot - 1);
    long value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (error != std::errc() || end != pid.data() + pid.size() || value <= 0)
        return 0;
    return value;
}

bool ProcessIsGone(long pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteAllTo(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Takes the advisory lock of an open file without waiting. False only when another holds it:
// a file system without such locks is written without one.
bool TryLock(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

// Copies [from, from + size) to `to` (to < from) inside one file, through a descriptor
// without O_APPEND.
bool MoveDown(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t size)
{
    char buffer[64 * 1024];
    while (size > 0) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
        const ssize_t got = ::pread(fd, buffer, piece, static_cast<off_t>(from));
        if (got <= 0)
            return false;
        const auto n = static_cast<std::size_t>(got);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t put =
                ::pwrite(fd, buffer + done, n - done, static_cast<off_t>(to + done));
            if (put <= 0)
                return false;
            done += static_cast<std::size_t>(put);
        }
        from += n;
        to += n;
        size -= n;
    }
    return true;
}

std::atomic<unsigned> g_temporaryCounter{0};

} // namespace

int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath)
{
    const PathParts parts = SplitPath(target);
    if (parts.name.empty())
        return -1;
    const std::string prefix = TemporaryPrefix(parts.name) + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter keeps names of one process apart, the clock those of a pid used again.
        char counter[32];
        std::snprintf(counter, sizeof counter, "%x%lx", g_temporaryCounter.fetch_add(1),
                      static_cast<unsigned long>(::clock() & 0xffff));
        std::string path = Join(parts.folder, prefix + counter + std::string(kTemporarySuffix));
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = std::move(path);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

SafeFile::~SafeFile()
{
    Abandon();
}

std::string SafeFile::JournalPathFor(const std::string& target)
{
    const PathParts parts = SplitPath(target);
    return Join(parts.folder, "." + parts.name + std::string(kJournalSuffix));
}

bool SafeFile::IsTemporaryName(const std::string& name)
{
    return TemporaryOwner(name) != 0;
}

int SafeFile::RemoveStaleTemporaries(const std::string& target)
{
    const PathParts parts = SplitPath(target);
    const std::string prefix = TemporaryPrefix(parts.name);
    DIR* folder = ::opendir(parts.folder.c_str());
    if (!folder)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const long owner = TemporaryOwner(name);
        if (owner == 0 || owner == ::getpid() || !ProcessIsGone(owner))
            continue;
        const std::string path = Join(parts.folder, name);
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

SafeFile::Opened SafeFile::LockExistingTarget(const std::string& target)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return Opened::Ok;
        struct stat opened
        {
        };
        struct stat now
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return Opened::Ok;
        }
        if (!TryLock(fd)) {
            ::close(fd);
            return Opened::Busy;
        }
        // Another export may have put a new file in place between the open and the lock.
        if (::lstat(target.c_str(), &now) == 0 && SameFile(opened, now)) {
            if (m_lockFd >= 0)
                ::close(m_lockFd);
            m_lockFd = fd;
            return Opened::Ok;
        }
        ::close(fd);
    }
    return Opened::Busy;
}

bool SafeFile::CreateReplacing(const std::string& target)
{
    Abandon();
    m_leftover.clear();
    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        // A pipe or a device cannot be replaced in one step: it gets the bytes as they come.
        m_fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_mode = Mode::Stream;
        m_target = target;
        return true;
    }
    m_fd = CreateTemporaryBeside(target, m_temporary);
    if (m_fd < 0) {
        m_temporary.clear();
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(m_fd, info.st_mode & 07777);
    m_mode = Mode::Create;
    m_target = target;
    return true;
}

SafeFile::Opened SafeFile::OpenForAppend(const std::string& target)
{
    Abandon();
    m_leftover.clear();
    m_written.clear();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd =
            ::open(target.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return Opened::Failed;
        struct stat opened
        {
        };
        struct stat now
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return Opened::Failed;
        }
        if (!TryLock(fd)) {
            ::close(fd);
            return Opened::Busy;
        }
        if (::lstat(target.c_str(), &now) != 0 || !SameFile(opened, now)) {
            // Replaced by another export meanwhile: append to the file that is there now.
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_mode = Mode::Append;
        m_target = target;
        m_journal = JournalPathFor(target);
        RecoverJournal();
        // What killed appends left: the journal's temporary files.
        RemoveStaleTemporaries(m_journal);
        struct stat after
        {
        };
        if (::fstat(m_fd, &after) != 0) {
            Abandon();
            return Opened::Failed;
        }
        m_originalSize = static_cast<std::uint64_t>(after.st_size);
        // Without a journal a killed pass could not be undone later, but one that fails or is
        // interrupted still is: the append goes on.
        if (!WriteJournal())
            m_journal.clear();
        return Opened::Ok;
    }
    return Opened::Busy;
}

bool SafeFile::WriteJournal()
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return false;
    std::string text(kJournalTitle);
    text += "\r\nlength=" + std::to_string(m_originalSize);
    text += "\r\ndevice=" + std::to_string(static_cast<unsigned long long>(info.st_dev));
    text += "\r\ninode=" + std::to_string(static_cast<unsigned long long>(info.st_ino));
    text += "\r\npid=" + std::to_string(::getpid()) + "\r\n";
    std::string temporary;
    const int fd = CreateTemporaryBeside(m_journal, temporary);
    if (fd < 0)
        return false;
    bool ok = WriteAllTo(fd, text.data(), text.size());
    ok = ::close(fd) == 0 && ok;
    // A rename replaces whatever stands at the journal's name, a link included.
    ok = ok && ::rename(temporary.c_str(), m_journal.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

void SafeFile::RecoverJournal()
{
    const int fd = ::open(m_journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Not ours if it is a link: removed, never followed.
        if (errno == ELOOP)
            ::unlink(m_journal.c_str());
        return;
    }
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    const std::string_view text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    auto value = [&text](std::string_view key) -> std::optional<unsigned long long> {
        const std::string needle = "\n" + std::string(key) + "=";
        const std::size_t at = text.find(needle);
        if (at == std::string_view::npos)
            return std::nullopt;
        const char* first = text.data() + at + needle.size();
        unsigned long long number = 0;
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
        if (error != std::errc() || end == first)
            return std::nullopt;
        return number;
    };
    const auto length = value("length");
    const auto device = value("device");
    const auto inode = value("inode");
    struct stat info
    {
    };
    ::unlink(m_journal.c_str());
    if (text.substr(0, kJournalTitle.size()) != kJournalTitle || !length || !device || !inode ||
        ::fstat(m_fd, &info) != 0 || *device != static_cast<unsigned long long>(info.st_dev) ||
        *inode != static_cast<unsigned long long>(info.st_ino)) {
        m_leftover = "a journal of an interrupted export to " + m_target +
                     " did not belong to this file; it was removed";
        return;
    }
    const auto size = static_cast<unsigned long long>(info.st_size);
    if (size > *length && ::ftruncate(m_fd, static_cast<off_t>(*length)) == 0) {
        m_leftover = "an interrupted export had left " + std::to_string(size - *length) +
                     " byte(s) at the end of " + m_target + "; they were removed";
    } else {
        m_leftover = "an interrupted export to " + m_target + " had left nothing behind";
    }
}

bool SafeFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        const auto n = static_cast<std::uint64_t>(written);
        if (m_mode == Mode::Append) {
            // With O_APPEND the bytes went to the end as it was, which is where they now end.
            const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
            if (end >= 0) {
                const auto stop = static_cast<std::uint64_t>(end);
                if (!m_written.empty() && m_written.back().second == stop - n)
                    m_written.back().second = stop;
                else
                    m_written.emplace_back(stop - n, stop);
            }
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void SafeFile::CutBack()
{
    struct stat info
    {
    };
    if (m_written.empty() || ::fstat(m_fd, &info) != 0)
        return;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t keepTo = m_written.front().first;
    bool ok = true;
    // What others appended between and after the pieces of this pass moves down over them.
    bool appendCleared = false;
    for (std::size_t i = 0; i < m_written.size() && ok; ++i) {
        const std::uint64_t from = std::min(m_written[i].second, size);
        const std::uint64_t to =
            i + 1 < m_written.size() ? std::min(m_written[i + 1].first, size) : size;
        if (to <= from)
            continue;
        if (!appendCleared) {
            const int flags = ::fcntl(m_fd, F_GETFL);
            ok = flags >= 0 && ::fcntl(m_fd, F_SETFL, flags & ~O_APPEND) == 0;
            appendCleared = true;
        }
        ok = ok && MoveDown(m_fd, from, keepTo, to - from);
        keepTo += to - from;
    }
    if (ok)
        ::ftruncate(m_fd, static_cast<off_t>(keepTo));
    m_written.clear();
}

void SafeFile::CloseFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool SafeFile::Commit()
{
    if (m_mode == Mode::None)
        return false;
    const Mode mode = m_mode;
    // Every byte is written: from here on nothing is to be undone.
    if (mode == Mode::Append && !m_journal.empty())
        ::unlink(m_journal.c_str());
    bool ok = m_fd >= 0 && ::close(m_fd) == 0;
    m_fd = -1;
    if (mode == Mode::Create) {
        ok = ok && ::rename(m_temporary.c_str(), m_target.c_str()) == 0;
        if (!ok)
            ::unlink(m_temporary.c_str());
        m_temporary.clear();
    } else if (mode == Mode::Append) {
        m_journal.clear();
        m_written.clear();
    }
    CloseFd();
    m_mode = Mode::None;
    return ok;
}

void SafeFile::Abandon()
{
    if (m_mode == Mode::Create) {
        CloseFd();
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    } else if (m_mode == Mode::Append) {
        CutBack();
        // The journal goes only once the file is whole again.
        if (!m_journal.empty())
            ::unlink(m_journal.c_str());
        m_journal.clear();
    }
    CloseFd();
    m_mode = Mode::None;
}

} // namespace rq
