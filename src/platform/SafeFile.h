// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rq {

// The one way this program opens a file for writing, so that no failure, interruption or
// second writer costs the user a file they had:
// - CreateReplacing writes into a new hidden temporary file beside the target, created
//   exclusively under a name no one else uses and never through a link; Commit puts it in
//   place with one rename (which replaces a link at the target, never what it points to).
//   A FIFO or a device at the target (also behind a link) is a stream: written directly.
// - OpenForAppend opens an existing ordinary file (never a link, never created) so that every
//   write lands at the end of the file as it is then, holds an advisory lock on it for the
//   whole pass and leaves a journal beside it with the old length. Abandon removes exactly the
//   bytes this pass wrote, keeping what another program appended meanwhile; the next append
//   finds the journal of a pass that was killed and cuts its leftover off.
// Destroying a file that was neither committed nor abandoned abandons it.
class SafeFile
{
public:
    enum class Opened { Ok, Failed, Busy };

    SafeFile() = default;
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool CreateReplacing(const std::string& target);
    // Busy: another program holds the lock (another export appends or replaces it now).
    Opened OpenForAppend(const std::string& target);
    // Busy when another export holds the target's lock; Ok otherwise (also when the target is
    // missing). For a replacing writer that should not race an append to the same file.
    Opened LockExistingTarget(const std::string& target);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Every byte, however many calls it takes; in append mode the places they went are kept.
    // Safe to call from one other thread while the owner does nothing else with the file.
    bool Write(const char* data, std::size_t size);
    // The size of the file when an append started.
    std::uint64_t OriginalSize() const { return m_originalSize; }

    // Closes and, for a created file, puts it in place. False when closing or renaming
    // failed; the target is then as it was.
    bool Commit();
    // Leaves the target as it was before CreateReplacing or OpenForAppend.
    void Abandon();

    // What an interrupted earlier pass had left at this target, as found and mended when the
    // target was opened: empty when nothing.
    const std::string& Leftover() const { return m_leftover; }

    // The journal an append keeps beside its target while it runs.
    static std::string JournalPathFor(const std::string& target);
    // Whether a file name is one of the hidden temporary files this program writes into.
    static bool IsTemporaryName(const std::string& name);
    // Removes temporary files left beside target by processes of this program that no longer
    // run (a kill -9 cannot be handled). The number removed.
    static int RemoveStaleTemporaries(const std::string& target);

private:
    enum class Mode { None, Create, Stream, Append };

    void CutBack();
    void RecoverJournal();
    bool WriteJournal();
    void CloseFd();

    Mode m_mode = Mode::None;
    int m_fd = -1;
    int m_lockFd = -1;
    std::string m_target;
    std::string m_temporary;
    std::string m_journal;
    std::uint64_t m_originalSize = 0;
    // [start, end) of every write of this append pass, in the order they were made.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_written;
    std::string m_leftover;
};

// Creates a new file beside target that no one else has or can reach through a link: a hidden
// name made of the target's name, this process's id, a counter and ".partial", opened with
// O_CREAT | O_EXCL | O_NOFOLLOW. The descriptor (or -1) and the path in temporaryPath.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath);

} // namespace rq
