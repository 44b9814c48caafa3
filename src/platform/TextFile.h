// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BufferSizes.h"
#include "platform/Failure.h"
#include "platform/SafeFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// What tells that a file changed: its size and modification time.
struct FileStamp
{
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of an open file; nullopt when fstat fails.
std::optional<FileStamp> StampOf(int fd);
// True when the file read to its end (bytesRead bytes) is the file as it was opened: the same
// stamp, and as many bytes as it holds. A file cut, grown or rewritten meanwhile is not, and a
// reader fails it rather than hand out a line it may have cut.
bool UnchangedWhileRead(int fd, const std::optional<FileStamp>& opened, std::uint64_t bytesRead);

// Reads a single-byte text file line by line. Lines end in LF or CR LF; the line end is not
// part of the line. A UTF-8 byte-order mark at the very start of the file is not part of the
// first line. A last line without line end is still a line; a file that ends in a line
// end has no empty line after it.
class TextReader
{
public:
    // A line longer than this is not text this program reads; it ends reading as a failure.
    static constexpr std::size_t kMaxLineLength = 16u * 1024u * 1024u;

    TextReader() = default;
    explicit TextReader(const std::string& path) { Open(path); }
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    bool Open(const std::string& path);
    // Reads these bytes as the file `name` would be read, in the same blocks: for a caller that
    // holds its files in memory (the export pass's fuzz target). The bytes must outlive the
    // reading; they cannot change while they are read.
    void OpenBytes(std::string_view bytes, const std::string& name);
    bool IsOpen() const { return m_file != nullptr || m_inMemory; }

    // Readable bytes that always follow a line's view in the buffer (their content is
    // unspecified), so a scanner may load whole blocks without running off the buffer.
    static constexpr std::size_t kReadPadding = 64;

    // The next line as a view into the reader's buffer, valid until the next call.
    // False at the end of the file or after a failure (see Failed).
    bool ReadLine(std::string_view& line);
    bool ReadLine(std::string& line);

    // The next run of whole lines as one view: every line up to the last line end the buffer
    // holds, that line end included; at the end of the file, the rest without a line end.
    // The same lines as ReadLine would give, for a caller that splits them itself. kReadPadding
    // readable bytes follow the view; it stays valid until the next call.
    bool ReadBlock(std::string_view& block);

    // A failure; also when the file changed while it was read (its size or modification time
    // at the end differ from the start), found at its end before its last line is given.
    bool Failed() const { return m_failed; }
    bool ChangedWhileRead() const { return m_changed; }
    // Ok, or NotRead with the file and why ("Permission denied", "it is a folder", "it has a
    // line longer than 16 MB").
    Status ReadStatus() const;
    void Close();

private:
    // Closes what is open and forgets every state of the last file, for the next one.
    void Restart(const std::string& path);
    bool Fill();
    bool Fail(std::string reason, int error = 0);

    std::FILE* m_file = nullptr;
    // The bytes OpenBytes gave and how many of them are read.
    bool m_inMemory = false;
    std::string_view m_bytes;
    std::optional<FileStamp> m_stamp;
    std::uint64_t m_bytesRead = 0;
    bool m_changed = false;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    std::string m_path;
    std::string m_reason;
    int m_error = 0;        // errno behind m_reason, 0 when the words are the program's own
    bool m_atStart = false; // nothing read from the file yet
};

// Why an open descriptor is not a regular file ("it is a folder", "it is not a regular
// file"); empty when it is one.
std::string NotRegularFileReason(int fd);

// The buffer rules TextReader and ReadAheadTextReader share, so that both give the same blocks
// and refuse the same lines. The unread bytes are [begin, end) of the buffer, which always has
// TextReader::kReadPadding bytes more.
namespace text_buffer {

// The whole lines among the unread bytes, up to the last line end, as block; begin moves past
// them. False when no line end is there.
bool TakeWholeLines(const std::vector<char>& buffer, std::size_t& begin, std::size_t end,
                    std::string_view& block);

// Moves the unread bytes to the front and, when they fill the buffer, doubles it, unless the
// line they start is already too long. The room after the unread bytes, or 0 for a line too
// long.
std::size_t MakeRoom(std::vector<char>& buffer, std::size_t& begin, std::size_t& end);

// After the first bytes of a file came into the buffer: passes over a byte-order mark there.
void SkipByteOrderMark(const std::vector<char>& buffer, std::size_t& begin, std::size_t end);

} // namespace text_buffer

// Whether TextWriter's background writes and ReadAheadTextReader's reading ahead may start a
// thread of their own (true, the default). Without, each does its work on the caller's thread
// with the same buffers, as where the system refuses a thread: for the fuzz targets, whose
// inputs of a few bytes would spend most of their time starting and waking threads.
void AllowHelperThreads(bool allowed);
bool HelperThreadsAllowed();

// Writes a single-byte text file; every line ends in CR LF. Output is buffered; Close
// reports whether everything reached the disk. The file is a SafeFile: a created file appears
// under its name only when Close succeeds, and a writer destroyed or abandoned before leaves
// the target as it was.
class TextWriter
{
public:
    // Direct: each full buffer is written before the caller goes on. Background: a full
    // buffer goes to a writer thread of its own (started with the first one), the caller
    // fills a second buffer meanwhile, and the kernel is asked to start writing the file's
    // data to the disk as it comes, so that closing or renaming the file finds little left.
    enum class Writes { Direct, Background };
    // The size of a buffer (larger when one piece of output is larger).
    static constexpr std::size_t kBufferSize = kFileChunkSize;

    TextWriter();
    explicit TextWriter(Writes writes);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Starts a new file that replaces an existing one when Close succeeds (failures as
    // SafeFile::CreateReplacing).
    Status Create(const std::string& path);
    // Opens an existing file for writing after its last byte; never creates one. Busy when
    // another export holds the file.
    Status OpenForAppend(const std::string& path);
    // As Create and OpenForAppend, for a file held in memory (see TextReader::OpenBytes):
    // what is written collects apart and takes the place of `file`'s bytes when Close
    // succeeds; until then, and after Abandon, `file` is as it was. No disk is involved, so
    // neither can fail; `file` must outlive the writing.
    void CreateIn(std::string& file, const std::string& name);
    void OpenForAppendIn(std::string& file, const std::string& name);
    bool IsOpen() const { return m_file.IsOpen() || m_memory; }
    // What an interrupted earlier pass had left at the file (see SafeFile::Leftover).
    const std::string& Leftover() const { return m_file.Leftover(); }
    // The descriptor of an open file, for reading it (-1 when closed).
    int Descriptor() const { return m_file.Descriptor(); }

    void Write(std::string_view text);
    void WriteLine(std::string_view text);

    // Room for at least size bytes at the end of the output, to be written in place and then
    // passed on with EndWrite(end of what was written). Nothing else may be written between.
    char* BeginWrite(std::size_t size)
    {
        return m_buffer.size() - m_used >= size ? m_buffer.data() + m_used : MakeRoom(size);
    }
    void EndWrite(const char* end) { m_used = static_cast<std::size_t>(end - m_buffer.data()); }

    // A write that failed so far; with background writes, one still under way shows later.
    bool Failed() const;
    // Why a write failed (NotWritten, with the system's words when it said).
    Failure WriteFailure() const { return m_file.WriteFailure(); }
    // Writes what is buffered and waits for the writer thread: true when every byte so far
    // is in the file. Nothing is put in place yet, so that a caller can complete several files
    // before it closes the first (the device export's files of one folder).
    bool Complete();
    // Flushes, waits for the writer thread and completes the file (see SafeFile::Commit): the
    // created or appended file is synced and put in place. True when every byte was written
    // and the file reached the disk; otherwise the target is left as it was, and the failure
    // says why ("No space left on device"). lastChance is asked just before the file is put
    // in place.
    Status Close(const SafeFile::LastChance& lastChance = {});
    // Drops what is not written yet and leaves the target as it was.
    void Abandon();

private:
    struct Background;

    void Opened();
    void Flush();
    void StopBackground();
    char* MakeRoom(std::size_t size);

    Writes m_writes = Writes::Direct;
    SafeFile m_file;
    // The file in memory CreateIn or OpenForAppendIn named, and its new bytes.
    std::string* m_memory = nullptr;
    std::string m_written;
    std::uint64_t m_offset = 0;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    bool m_failed = false;
    std::string m_path;
    std::unique_ptr<Background> m_background;
};

// The whole file as bytes. Missing when nothing is there, NotRead when it cannot be read (a
// FIFO is never waited for) or is larger than maxBytes, the detail saying why.
Result<std::string> ReadWholeFile(const std::string& path,
                                  std::size_t maxBytes = 64u * 1024u * 1024u);
// Creates or replaces a file with exactly these bytes, in one step (see TextWriter::Create and
// Close for the failures).
Status WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace rq
