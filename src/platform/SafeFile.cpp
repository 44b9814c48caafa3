// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeFile.h"

#include "platform/DeferredClose.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rq {

namespace {

constexpr std::string_view kTemporarySuffix = ".partial";
constexpr std::string_view kJournalSuffix = ".journal";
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

// "." + the target's name (cut) + "." : every temporary file of one target starts so.
std::string TemporaryPrefix(const std::string& name)
{
    // Appended piece by piece: "." + a temporary string makes GCC 12 warn falsely
    // (-Wrestrict) of the copy into its front.
    std::string prefix(1, '.');
    prefix.append(name, 0, std::min(name.size(), kNameRoom));
    prefix.push_back('.');
    return prefix;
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

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

// What a target that is no ordinary file is, for the refusal; empty for one that may be
// written (an ordinary file, a character device).
std::string Refusal(const struct stat& info)
{
    if (S_ISFIFO(info.st_mode))
        return "it is a FIFO";
    if (S_ISSOCK(info.st_mode))
        return "it is a socket";
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (S_ISBLK(info.st_mode))
        return "it is a block device";
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode))
        return "it is not a file";
    return {};
}

// The folder a target's name is resolved in, opened once. A folder that may be written but not
// listed is still one to write into (then it is not synced).
int OpenFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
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

// 32 bits chosen once per process, so that the temporary names of another user's process
// cannot be guessed and planted in a shared folder.
const std::string& NameSalt()
{
    static const std::string salt = [] {
        char text[16];
        std::random_device random;
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
        return std::string(text);
    }();
    return salt;
}

std::atomic<unsigned> g_temporaryCounter{0};

std::string TemporaryName(const std::string& name, unsigned counter)
{
    char number[16];
    std::snprintf(number, sizeof number, "%x", counter);
    return TemporaryPrefix(name) + std::to_string(::getpid()) + "." + NameSalt() + number +
           std::string(kTemporarySuffix);
}

// A new file in the folder under a temporary name of target's, readable and writable, never
// through a link and never an existing file. The descriptor (or -1 with errno) and its name.
int CreateTemporaryIn(int folderFd, const std::string& name, std::string& temporaryName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = TemporaryName(name, g_temporaryCounter.fetch_add(1));
        int fd = -1;
        do
            fd = ::openat(folderFd, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            temporaryName = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The new file gets the mode of the one it replaces, and its owner where that can be given.
void KeepOwnerAndMode(int fd, const struct stat& old)
{
    // Another user may only give the group, and only one of theirs; then the file stays theirs.
    [[maybe_unused]] const int owned =
        ::fchown(fd, ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
}

bool SyncFile(int fd)
{
    int result = 0;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Copies [from, from + size) of one file to `at` of another: shared blocks where the file
// system can, else read and write.
bool CopyRange(int in, std::uint64_t from, int out, std::uint64_t at, std::uint64_t size)
{
    bool plain = false;
    char buffer[64 * 1024];
    while (size > 0) {
        if (!plain) {
            auto inOffset = static_cast<off64_t>(from);
            auto outOffset = static_cast<off64_t>(at);
            const ssize_t copied = ::copy_file_range(
                in, &inOffset, out, &outOffset,
                static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30)), 0);
            if (copied > 0) {
                from += static_cast<std::uint64_t>(copied);
                at += static_cast<std::uint64_t>(copied);
                size -= static_cast<std::uint64_t>(copied);
                continue;
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
                errno != EOPNOTSUPP && errno != EBADF)
                return false;
            // Not offered here, or the end came early: the plain way decides.
            plain = true;
        }
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
        const ssize_t got = ::pread(in, buffer, piece, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // shorter than it was a moment ago
            return false;
        }
        const auto n = static_cast<std::size_t>(got);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t put =
                ::pwrite(out, buffer + done, n - done, static_cast<off_t>(at + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += static_cast<std::size_t>(put);
        }
        from += n;
        at += n;
        size -= n;
    }
    return true;
}

// Puts the folder's temporary file at name; with noReplace never over something that is there.
bool RenameInto(int folderFd, const std::string& temporary, const std::string& name, bool noReplace)
{
    if (!noReplace)
        return ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0;
    if (::renameat2(folderFd, temporary.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link refuses an existing name as well.
    if (::linkat(folderFd, temporary.c_str(), folderFd, name.c_str(), 0) != 0)
        return false;
    ::unlinkat(folderFd, temporary.c_str(), 0);
    return true;
}

} // namespace

int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath)
{
    const PathParts parts = SplitPath(target);
    if (parts.name.empty())
        return -1;
    const int folderFd = OpenFolder(parts.folder);
    if (folderFd < 0)
        return -1;
    std::string name;
    const int fd = CreateTemporaryIn(folderFd, parts.name, name);
    ::close(folderFd);
    if (fd >= 0)
        temporaryPath = JoinPath(parts.folder, name);
    return fd;
}

SafeFile::~SafeFile()
{
    Abandon();
}

std::string SafeFile::JournalPathFor(const std::string& target)
{
    const PathParts parts = SplitPath(target);
    return JoinPath(parts.folder, "." + parts.name + std::string(kJournalSuffix));
}

std::string SafeFile::NextTemporaryName(const std::string& target)
{
    return TemporaryName(SplitPath(target).name, g_temporaryCounter.load());
}

int SafeFile::RemoveStaleTemporaries(const std::string& target)
{
    const PathParts parts = SplitPath(target);
    const std::string prefix = TemporaryPrefix(parts.name);
    const int folderFd = ::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const long owner = TemporaryOwner(name);
        if (owner == 0 || owner == ::getpid() || !ProcessIsGone(owner))
            continue;
        struct stat info
        {
        };
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

bool SafeFile::Fail(int error)
{
    m_reason = ErrorText(error);
    m_error = error;
    return false;
}

bool SafeFile::Fail(std::string reason)
{
    m_reason = std::move(reason);
    m_error = 0;
    return false;
}

Failure SafeFile::Failed(FailureKind kind, const std::string& target) const
{
    return Failure{kind, target, m_reason, {}, m_error};
}

Status SafeFile::LockExistingTarget(const std::string& target)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return {};
        struct stat opened
        {
        };
        struct stat now
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return {};
        }
        if (!TryLock(fd)) {
            ::close(fd);
            return Failure{FailureKind::Busy, target};
        }
        // Another export may have put a new file in place between the open and the lock.
        if (::lstat(target.c_str(), &now) == 0 && SameFile(opened, now)) {
            if (m_lockFd >= 0)
                ::close(m_lockFd);
            m_lockFd = fd;
            return {};
        }
        ::close(fd);
    }
    return Failure{FailureKind::Busy, target};
}

Status SafeFile::CreateReplacing(const std::string& target)
{
    if (Create(target, Mode::Create))
        return {};
    return Failed(FailureKind::NotOpened, target);
}

Status SafeFile::CreateNew(const std::string& target)
{
    if (Create(target, Mode::CreateNew))
        return {};
    return Failed(FailureKind::NotOpened, target);
}

bool SafeFile::OpenStream(const std::string& target)
{
    // Opened without waiting (a device may wait for a line on open), then written blocking.
    int fd = -1;
    do
        fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(errno);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        return Fail(Refusal(info).empty() ? std::string("it changed while it was opened")
                                          : Refusal(info));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_mode = Mode::Stream;
    m_target = target;
    return true;
}

bool SafeFile::Create(const std::string& target, Mode mode)
{
    Abandon();
    m_leftover.clear();
    m_reason.clear();
    m_error = 0;
    m_writeFailed = false;
    const PathParts parts = SplitPath(target);
    if (parts.name.empty() || parts.name == "." || parts.name == "..")
        return Fail(std::string("it is a folder"));
    // What the name leads to, links followed: a device is written in place, a FIFO or socket
    // (which could hold this program forever) and a folder refused.
    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (!S_ISCHR(info.st_mode))
            return Fail(Refusal(info));
        if (mode == Mode::CreateNew)
            return Fail(EEXIST);
        return OpenStream(target);
    }
    m_folderFd = OpenFolder(parts.folder);
    if (m_folderFd < 0)
        return Fail(errno);
    m_fd = CreateTemporaryIn(m_folderFd, parts.name, m_temporary);
    if (m_fd < 0) {
        const int error = errno;
        CloseAll();
        return Fail(error);
    }
    // The new file keeps the permissions of the one it replaces (a link at the name is
    // replaced, so it gives none).
    if (::fstatat(m_folderFd, parts.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
        KeepOwnerAndMode(m_fd, info);
    m_mode = mode;
    m_target = target;
    m_name = parts.name;
    return true;
}

Status SafeFile::OpenForAppend(const std::string& target)
{
    Abandon();
    m_leftover.clear();
    m_reason.clear();
    m_error = 0;
    m_writeFailed = false;
    const PathParts parts = SplitPath(target);
    m_folderFd = OpenFolder(parts.folder);
    if (m_folderFd < 0) {
        Fail(errno);
        return Failed(FailureKind::NotOpened, target);
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::openat(m_folderFd, parts.name.c_str(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            Fail(errno == ELOOP ? std::string("it is a symbolic link") : ErrorText(errno));
            CloseAll();
            return Failed(FailureKind::NotOpened, target);
        }
        struct stat opened
        {
        };
        struct stat now
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            Fail(Refusal(opened));
            ::close(fd);
            CloseAll();
            return Failed(FailureKind::NotOpened, target);
        }
        if (!TryLock(fd)) {
            ::close(fd);
            CloseAll();
            return Failure{FailureKind::Busy, target};
        }
        if (::fstatat(m_folderFd, parts.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(opened, now)) {
            // Replaced by another export meanwhile: append to the file that is there now.
            ::close(fd);
            continue;
        }
        m_lockFd = fd;
        m_target = target;
        m_name = parts.name;
        break;
    }
    if (m_lockFd < 0) {
        CloseAll();
        return Failure{FailureKind::Busy, target};
    }
    // Older versions appended in place and kept a journal to undo a killed append by; such a
    // journal (possibly a forged or a stale one) says nothing about this file any more.
    const std::string journal = "." + m_name + std::string(kJournalSuffix);
    struct stat info
    {
    };
    if (::fstatat(m_folderFd, journal.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::string journalPath = JournalPathFor(target);
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::unlinkat(m_folderFd, journal.c_str(), 0) == 0)
            m_leftover = "the journal " + journalPath +
                         " of an older version was removed unused; " + target +
                         " is appended to as it is";
        else
            m_leftover = "the journal " + journalPath +
                         " of an older version is not a file of yours; it was left where it "
                         "is, unused, and " +
                         target + " is appended to as it is";
    }
    RemoveStaleTemporaries(target);

    m_fd = CreateTemporaryIn(m_folderFd, m_name, m_temporary);
    if (m_fd < 0 || ::fstat(m_lockFd, &info) != 0) {
        Fail(errno);
        Abandon();
        return Failed(FailureKind::NotOpened, target);
    }
    KeepOwnerAndMode(m_fd, info);
    m_mode = Mode::Append;
    m_originalSize = static_cast<std::uint64_t>(info.st_size);
    if (!CopyRange(m_lockFd, 0, m_fd, 0, m_originalSize) ||
        ::lseek(m_fd, static_cast<off_t>(m_originalSize), SEEK_SET) < 0) {
        Fail(errno);
        Abandon();
        return Failed(FailureKind::NotOpened, target);
    }
    m_copied = m_originalSize;
    return {};
}

bool SafeFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    const Status written = WriteAll(m_fd, data, size);
    if (written)
        return true;
    m_writeFailed = true;
    return Fail(written.Error().osError);
}

// Copies what another program appended to the target since the append started, to the end of
// the new file, until the target stops growing. False when the target got shorter: it was
// changed in another way, which the new file would undo.
bool SafeFile::CopyOtherAppends()
{
    for (int round = 0; round < 100; ++round) {
        struct stat info
        {
        };
        if (::fstat(m_lockFd, &info) != 0)
            return Fail(errno);
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (size < m_copied)
            return Fail(std::string("another program shortened it meanwhile"));
        if (size == m_copied)
            return true;
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 ||
            !CopyRange(m_lockFd, m_copied, m_fd, static_cast<std::uint64_t>(end),
                       size - m_copied) ||
            ::lseek(m_fd, static_cast<off_t>(size - m_copied), SEEK_CUR) < 0)
            return Fail(errno);
        m_copied = size;
    }
    return Fail(std::string("another program keeps writing to it"));
}

void SafeFile::CloseAll()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
}

Status SafeFile::Commit(const LastChance& lastChance)
{
    // The target is kept: closing forgets it.
    const std::string target = m_target;
    m_stopped = false;
    if (Finish(lastChance))
        return {};
    return Failed(m_stopped ? FailureKind::Stopped : FailureKind::NotWritten, target);
}

bool SafeFile::Finish(const LastChance& lastChance)
{
    if (m_mode == Mode::None)
        return false;
    const Mode mode = m_mode;
    bool ok = !m_writeFailed || Fail(m_reason.empty() ? std::string("a write failed") : m_reason);
    if (mode == Mode::Stream) {
        ok = ::close(m_fd) == 0 ? ok : Fail(errno);
        m_fd = -1;
        CloseAll();
        m_mode = Mode::None;
        return ok;
    }
    if (ok && mode == Mode::Append)
        ok = CopyOtherAppends();
    // A file that did not reach the disk is not put in place of one that had.
    ok = ok && (SyncFile(m_fd) || Fail(errno));
    if (ok && mode == Mode::Append)
        ok = CopyOtherAppends() && (SyncFile(m_fd) || Fail(errno));
    const int closed = ::close(m_fd);
    m_fd = -1;
    ok = ok && (closed == 0 || Fail(errno));
    if (ok && lastChance && !lastChance()) {
        m_stopped = true;
        ok = Fail(std::string("interrupted"));
    }
    if (ok) {
        struct stat now
        {
        };
        struct stat locked
        {
        };
        const bool there = ::fstatat(m_folderFd, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (mode == Mode::Append) {
            // Another program put a file of its own in place meanwhile: that one stays.
            if (!there || ::fstat(m_lockFd, &locked) != 0 || !SameFile(now, locked))
                ok = Fail(std::string("another program replaced it meanwhile"));
        } else if (there && !S_ISREG(now.st_mode) && !S_ISLNK(now.st_mode)) {
            // Something that is no file took the name meanwhile (a device, a FIFO): never
            // replaced.
            ok = Fail(Refusal(now).empty() ? std::string("it is not a file") : Refusal(now));
        }
    }
    ok =
        ok && (RenameInto(m_folderFd, m_temporary, m_name, mode == Mode::CreateNew) || Fail(errno));
    if (ok)
        SyncFile(m_folderFd); // the rename itself on the disk; a folder that cannot say passes
    else
        ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
    m_temporary.clear();
    CloseAll();
    m_mode = Mode::None;
    return ok;
}

void SafeFile::Abandon()
{
    if ((m_mode == Mode::Create || m_mode == Mode::CreateNew || m_mode == Mode::Append) &&
        !m_temporary.empty()) {
        // The name goes first, at once; the last close of a large file waits for the data
        // on its way to the disk, so it is left to the closing thread.
        ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
        CloseLater(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
    CloseAll();
    m_mode = Mode::None;
}

} // namespace rq
