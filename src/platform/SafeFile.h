// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rq {

// The one way this program opens a file for writing, so that no failure, interruption or
// second writer costs the user a file they had. Every file is reached through a descriptor of
// its folder, opened once: a folder swapped for a link meanwhile neither receives nor keeps a
// temporary file.
// - CreateReplacing writes into a new hidden temporary file beside the target, created
//   exclusively under a name no one else uses and never through a link; Commit syncs it and
//   puts it in place with one rename (which replaces a link at the target, never what it
//   points to), then syncs the folder. CreateNew does the same but never replaces anything.
//   A character device at the target (also behind a link: /dev/stdout, /dev/null) is written
//   in place; a FIFO, a socket, a block device or a folder is refused at once, never waited
//   for.
// - OpenForAppend takes an existing ordinary file (never a link, never created), holds an
//   advisory lock on it until Commit or Abandon, and builds the appended file as a new
//   temporary file: the target's bytes, then what is written. Commit copies over what another
//   program appended to the target meanwhile and renames the result over the target, which
//   so gets a new inode, its mode (and, for root, its owner) kept. Until that rename the
//   target is untouched: a failure, an interruption or kill -9 leaves it as it was.
// Destroying a file that was neither committed nor abandoned abandons it.
class SafeFile
{
public:
    // Asked once everything is written and synced, just before the rename that makes the new
    // file the target: false abandons the file instead (a stop asked for at the last moment).
    using LastChance = std::function<bool()>;

    SafeFile() = default;
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // A refusal or a failure to make the temporary file is NotOpened, the target its subject
    // and the system's words ("No space left on device", "it is a FIFO") its detail.
    Status CreateReplacing(const std::string& target);
    // As CreateReplacing, but Commit fails when something is at the target by then.
    Status CreateNew(const std::string& target);
    // Busy: another program holds the lock (another export appends or replaces it now).
    Status OpenForAppend(const std::string& target);
    // Busy when another export holds the target's lock; Ok otherwise (also when the target is
    // missing). For a replacing writer that should not race an append to the same file.
    Status LockExistingTarget(const std::string& target);

    bool IsOpen() const { return m_fd >= 0; }
    // The file written (for an append, the new file that holds the target's bytes first); it
    // can also be read.
    int Descriptor() const { return m_fd; }
    // Every byte, however many calls it takes. Safe to call from one other thread while the
    // owner does nothing else with the file. A failed write also fails Commit.
    bool Write(const char* data, std::size_t size);
    // Why the last write failed (NotWritten, the target and the system's words).
    Failure WriteFailure() const { return Failed(FailureKind::NotWritten, m_target); }
    // The size of the file when an append started.
    std::uint64_t OriginalSize() const { return m_originalSize; }

    // Syncs, closes and puts a created or appended file in place. NotWritten when a write, the
    // sync, closing or renaming failed, Stopped when lastChance said no; the target is then as
    // it was.
    Status Commit(const LastChance& lastChance = {});
    // Leaves the target as it was before CreateReplacing, CreateNew or OpenForAppend. The
    // temporary file's name is gone when it returns; its descriptor is closed by CloseLater
    // (DeferredClose.h), as the last close of a large file waits for the disk.
    void Abandon();

    // What an earlier version of this program had left at the target, as found when the
    // target was opened for an append: empty when nothing.
    const std::string& Leftover() const { return m_leftover; }

    // The journal that appends of older versions kept beside their target.
    static std::string JournalPathFor(const std::string& target);
    // The name (without folder) this process tries first for the next temporary file beside
    // target, so that a test can put something there before.
    static std::string NextTemporaryName(const std::string& target);
    // Removes the user's own temporary files left beside target by processes of this program
    // that no longer run (a kill -9 cannot be handled). The number removed.
    static int RemoveStaleTemporaries(const std::string& target);

private:
    enum class Mode { None, Create, CreateNew, Stream, Append };

    bool Create(const std::string& target, Mode mode);
    bool Finish(const LastChance& lastChance);
    Failure Failed(FailureKind kind, const std::string& target) const;
    bool OpenStream(const std::string& target);
    bool CopyOtherAppends();
    bool Fail(int error);
    bool Fail(std::string reason);
    void CloseAll();

    Mode m_mode = Mode::None;
    int m_folderFd = -1;
    int m_fd = -1;
    // The locked target: for an append the file appended to, or the one LockExistingTarget
    // holds.
    int m_lockFd = -1;
    std::string m_target;
    std::string m_name;
    std::string m_temporary; // a name in the folder
    std::uint64_t m_originalSize = 0;
    // How much of the target the append's file holds.
    std::uint64_t m_copied = 0;
    bool m_writeFailed = false;
    std::string m_reason;
    int m_error = 0;        // errno behind m_reason, 0 when the words are the program's own
    bool m_stopped = false; // the last chance said no
    std::string m_leftover;
};

// Creates a new file beside target that no one else has or can reach through a link: a hidden
// name made of the target's name, this process's id, a counter and ".partial", opened with
// O_CREAT | O_EXCL | O_NOFOLLOW. The descriptor (or -1) and the path in temporaryPath.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath);

} // namespace rq
