// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFile.h"

#include "platform/AsciiText.h"
#include "platform/BufferSizes.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace rq {

namespace {
// Reads text files as lines or blocks out of one growing buffer, and writes them through a buffer
// that goes to a SafeFile or to a string in memory. On the reading side, Fill adds bytes behind
// the unread part m_begin..m_end, and ReadLine and ReadBlock take from its front, so a view they
// return holds only until the next read. On the writing side, Flush sends the full buffer on,
// through a helper thread when one is wanted and allowed. Nothing reaches the target before Close:
// a writer that is abandoned or destroyed earlier leaves it alone.
constexpr std::size_t kChunk = kFileChunkSize;

// A size in the largest whole unit of 1024 that fits it exactly ("16 MB", "4 MB").
std::string SizeText(std::size_t bytes)
{
    // The remainder test keeps the text exact: 4194304 gives "4 MB", while 1536 is no whole number
    // of KB and gives "1536 bytes". The lower bounds keep 0 from becoming "0 MB".
    if (bytes >= 1024u * 1024u && bytes % (1024u * 1024u) == 0)
        return std::to_string(bytes / (1024u * 1024u)) + " MB";
    if (bytes >= 1024u && bytes % 1024u == 0)
        return std::to_string(bytes / 1024u) + " KB";
    return std::to_string(bytes) + " bytes";
}

// Asks the kernel to start writing these bytes to the disk now rather than when the file is
// closed or renamed, without waiting for it. Only a hint: it neither makes the data durable
// nor fails the write.
void StartWriteOut([[maybe_unused]] int fd, [[maybe_unused]] std::uint64_t offset,
                   [[maybe_unused]] std::size_t size)
{
#if defined(__linux__)
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(size),
                      SYNC_FILE_RANGE_WRITE);
#endif
}

// Shared by the whole process. Flush looks at it only when it has no thread yet, so clearing it
// does not stop a thread that already runs.
std::atomic<bool> g_helperThreads{true};
} // namespace

void AllowHelperThreads(bool allowed)
{
    g_helperThreads.store(allowed, std::memory_order_relaxed);
}

bool HelperThreadsAllowed()
{
    return g_helperThreads.load(std::memory_order_relaxed);
}

// Empty when fstat fails, which UnchangedWhileRead counts as a change.
std::optional<FileStamp> StampOf(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec};
}

// Needs both stamps, equal, and a size equal to the bytes read. The last condition also catches a
// read that ended short of the size, or went past it, although the stamps agree.
bool UnchangedWhileRead(int fd, const std::optional<FileStamp>& opened, std::uint64_t bytesRead)
{
    const std::optional<FileStamp> now = StampOf(fd);
    return opened && now && *now == *opened && now->size == bytesRead;
}

// An empty result means a regular file; a failing fstat gives the system's words instead.
std::string NotRegularFileReason(int fd)
{
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0)
        return std::generic_category().message(errno);
    if (S_ISREG(info.st_mode))
        return {};
    return S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
}

TextReader::~TextReader()
{
    Close();
}

// Keeps the first reason and its error, as a later failure is often only a consequence. Returns
// false so that callers can fail and return in one statement.
bool TextReader::Fail(std::string reason, int error)
{
    m_failed = true;
    if (m_reason.empty()) {
        m_reason = std::move(reason);
        m_error = error;
    }
    return false;
}

Status TextReader::ReadStatus() const
{
    if (!m_failed)
        return {};
    return Failure{FailureKind::NotRead, m_path, m_reason, {}, m_error};
}

bool TextReader::Open(const std::string& path)
{
    Restart(path);
    // Without blocking: opening a FIFO would otherwise wait until something writes to it.
    // Only regular files are read, where the flag changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Fail(std::generic_category().message(errno), errno);
    std::string notRegular = NotRegularFileReason(fd);
    // Left null for anything but a regular file, so the branch below closes the descriptor for
    // both kinds of failure. Once fdopen succeeds, the stream owns the descriptor and fclose
    // closes it.
    if (notRegular.empty())
        m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        if (!notRegular.empty())
            return Fail(std::move(notRegular));
        return Fail(std::generic_category().message(error), error);
    }
    // Taken before the first read, so that Fill can compare it with the state at the end and
    // notice a change in between.
    m_stamp = StampOf(fileno(m_file));
    // The buffer is kept from one file to the next and may already have grown. The padding lies
    // beyond the capacity that MakeRoom hands out, so no file data is read into it.
    if (m_buffer.size() < kChunk + kReadPadding)
        m_buffer.resize(kChunk + kReadPadding);
    return true;
}

// Sets up the same buffer as Open, so lines and blocks are found by the same code. There is no
// stamp, and Fill makes no change check for bytes in memory.
void TextReader::OpenBytes(std::string_view bytes, const std::string& name)
{
    Restart(name);
    m_inMemory = true;
    m_bytes = bytes;
    if (m_buffer.size() < kChunk + kReadPadding)
        m_buffer.resize(kChunk + kReadPadding);
}

// Makes the reader usable for another input, also after a failure. The buffer keeps its size, but
// its old contents no longer count once m_begin and m_end are 0.
void TextReader::Restart(const std::string& path)
{
    Close();
    m_failed = false;
    m_eof = false;
    m_atStart = true;
    m_begin = m_end = 0;
    m_bytesRead = 0;
    m_changed = false;
    m_reason.clear();
    m_error = 0;
    m_path = path;
}

// Leaves m_failed and the reason alone, so ReadStatus still answers after closing. Calling it
// twice does no harm.
void TextReader::Close()
{
    m_inMemory = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

namespace text_buffer {

// Searches backwards for the last line end and gives out everything up to and including it. With
// "ab\ncd\nef" unread, the block is "ab\ncd\n" and begin moves by 6, leaving "ef" for more data to
// complete. False when no line end is there.
bool TakeWholeLines(const std::vector<char>& buffer, std::size_t& begin, std::size_t end,
                    std::string_view& block)
{
    if (end == begin)
        return false;
    const char* start = buffer.data() + begin;
    const auto* last = static_cast<const char*>(memrchr(start, '\n', end - begin));
    if (!last)
        return false;
    block = std::string_view(start, static_cast<std::size_t>(last + 1 - start));
    begin = static_cast<std::size_t>(last + 1 - buffer.data());
    return true;
}

// Moves the unread bytes to the front (begin 10 and end 30 become 0 and 20) and doubles the buffer
// only if it is still full then. Returns the free bytes, or 0 when the buffer may not grow
// further. Both steps invalidate views into the buffer. The buffer must already be larger than the
// padding, or the unsigned subtraction wraps.
std::size_t MakeRoom(std::vector<char>& buffer, std::size_t& begin, std::size_t& end)
{
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    std::size_t capacity = buffer.size() - TextReader::kReadPadding;
    if (end == capacity) {
        // The 2 leaves room for "\r\n" after a line of the greatest length allowed.
        if (capacity >= TextReader::kMaxLineLength + 2)
            return 0;
        capacity *= 2;
        buffer.resize(capacity + TextReader::kReadPadding);
    }
    return capacity - end;
}

void SkipByteOrderMark(const std::vector<char>& buffer, std::size_t& begin, std::size_t end)
{
    const std::string_view unread(buffer.data() + begin, end - begin);
    begin += unread.size() - WithoutByteOrderMark(unread).size();
}

} // namespace text_buffer

// True only when new bytes were added. False means the end or a failure, which callers tell apart
// by m_failed. Positions in the buffer taken before the call are stale after it, as MakeRoom may
// move the data.
bool TextReader::Fill()
{
    if (m_eof || !IsOpen())
        return false;
    const std::size_t room = text_buffer::MakeRoom(m_buffer, m_begin, m_end);
    if (room == 0)
        return Fail("it has a line longer than " + SizeText(kMaxLineLength));
    // Cleared so that an old error is not reported as the cause should fread fail without setting
    // errno.
    errno = 0;
    std::size_t got = 0;
    if (m_inMemory) {
        // For bytes in memory, m_bytesRead is also the position of the next byte to copy.
        got = std::min(room, m_bytes.size() - m_bytesRead);
        std::memcpy(m_buffer.data() + m_end, m_bytes.data() + m_bytesRead, got);
        if (got == 0) {
            m_eof = true;
            return false;
        }
    } else {
        got = std::fread(m_buffer.data() + m_end, 1, room, m_file);
    }
    if (got == 0) {
        if (std::ferror(m_file)) {
            const int error = errno;
            Fail(error != 0 ? std::generic_category().message(error) : "it could not be read",
                 error);
        } else if (!UnchangedWhileRead(fileno(m_file), m_stamp, m_bytesRead)) {
            // Only the end of the file shows this, after earlier lines were already given out;
            // callers must check ReadStatus once reading stops. m_changed tells this case from a
            // read error.
            Fail("it changed while it was read");
            m_changed = true;
        }
        m_eof = true;
        return false;
    }
    m_end += got;
    // Counts a byte order mark too, although it is skipped below, because the sum is compared with
    // the file's size.
    m_bytesRead += got;
    // A regular file's first read gives its first chunk whole, or the whole file.
    if (m_atStart) {
        m_atStart = false;
        text_buffer::SkipByteOrderMark(m_buffer, m_begin, m_end);
    }
    return true;
}

bool TextReader::ReadLine(std::string_view& line)
{
    if (!IsOpen() || m_failed)
        return false;
    // Bytes already searched are not searched again after a Fill, so a long line costs one pass
    // however many reads it takes.
    std::size_t searchFrom = m_begin;
    for (;;) {
        const char* start = m_buffer.data() + searchFrom;
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', m_end - searchFrom));
        if (nl) {
            const std::size_t lineEnd = static_cast<std::size_t>(nl - m_buffer.data());
            std::size_t length = lineEnd - m_begin;
            // Drops one '\r' only: "a\r\r\n" gives "a\r".
            if (length > 0 && m_buffer[lineEnd - 1] == '\r')
                --length;
            // Needed besides the limit in MakeRoom, since a buffer that has doubled can hold a
            // longer line together with its end.
            if (length > kMaxLineLength)
                return Fail("it has a line longer than " + SizeText(kMaxLineLength));
            line = std::string_view(m_buffer.data() + m_begin, length);
            m_begin = lineEnd + 1;
            return true;
        }
        // Kept relative to m_begin because Fill may move the data. With m_begin 100 and m_end 150,
        // scanned is 50; after the move to the front the search goes on at 50, not 150.
        const std::size_t scanned = m_end - m_begin;
        if (!Fill()) {
            // The unfinished line is dropped on a failure, as it may be cut off or changed.
            if (m_failed)
                return false;
            // A file that ends with a line end gives no extra empty line.
            if (m_end == m_begin)
                return false;
            // Last line without a line end.
            std::size_t length = m_end - m_begin;
            if (m_buffer[m_end - 1] == '\r')
                --length;
            line = std::string_view(m_buffer.data() + m_begin, length);
            m_begin = m_end;
            return true;
        }
        searchFrom = m_begin + scanned;
    }
}

// Line ends stay in the block, '\r' included, unlike in ReadLine. Both advance m_begin, so calls
// can be mixed. Fill is called only when no whole line is left in the buffer.
bool TextReader::ReadBlock(std::string_view& block)
{
    if (!IsOpen() || m_failed)
        return false;
    for (;;) {
        if (text_buffer::TakeWholeLines(m_buffer, m_begin, m_end, block))
            return true;
        if (!Fill()) {
            if (m_failed || m_end == m_begin)
                return false;
            // The last line, without a line end.
            block = std::string_view(m_buffer.data() + m_begin, m_end - m_begin);
            m_begin = m_end;
            return true;
        }
    }
}

// Copies the line, so it stays valid after the next read.
bool TextReader::ReadLine(std::string& line)
{
    std::string_view view;
    if (!ReadLine(view))
        return false;
    line.assign(view);
    return true;
}

// The writer thread of a TextWriter with background writes. The writer hands it a full buffer
// and takes back the one it wrote before, so at most two buffers are in use.
struct TextWriter::Background
{
    Background(SafeFile& target, std::uint64_t start) : file(target), offset(start) {}

    // Apart from the constructor so that the caller can catch the std::system_error thrown when no
    // thread can be created.
    void Start()
    {
        thread = std::thread([this] { Run(); });
    }

    // Gives the thread the size bytes of buffer to write and leaves the thread's previous
    // buffer in buffer, once that one is written.
    void Hand(std::vector<char>& buffer, std::size_t size)
    {
        std::unique_lock lock(mutex);
        if (pending) {
            writerWaiting = true;
            idle.wait(lock, [this] { return !pending; });
            writerWaiting = false;
        }
        // On the first call job is empty, so the writer gets an empty buffer back and must size it
        // again before use.
        buffer.swap(job);
        jobSize = size;
        pending = true;
        if (threadWaiting)
            wake.notify_one();
    }

    // Waits for the last buffer handed and ends the thread.
    void Finish()
    {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex, or the thread could miss it between testing its condition and
            // going to sleep.
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }

    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!pending && !stop) {
                threadWaiting = true;
                wake.wait(lock, [this] { return pending || stop; });
                threadWaiting = false;
            }
            // Reached with stop set. Testing pending rather than stop means that a buffer handed
            // before Finish is still dealt with.
            if (!pending)
                return;
            // The write runs unlocked, so Hand can take the mutex and wait. job stays untouched
            // meanwhile, because Hand swaps it only once pending is false.
            lock.unlock();
            // After a failure nothing more is written: the file is incomplete anyway.
            if (!failed.load(std::memory_order_relaxed)) {
                if (file.Write(job.data(), jobSize)) {
                    StartWriteOut(file.Descriptor(), offset, jobSize);
                    offset += jobSize;
                } else {
                    failed.store(true, std::memory_order_release);
                }
            }
            lock.lock();
            // Cleared after a failed or skipped write as well, or Hand would wait forever.
            pending = false;
            if (writerWaiting)
                idle.notify_one();
        }
    }

    SafeFile& file;
    std::uint64_t offset; // only the thread uses it once started
    std::mutex mutex;
    std::condition_variable wake; // a buffer to write, or the end
    std::condition_variable idle; // the buffer handed is written
    std::vector<char> job;
    std::size_t jobSize = 0;
    bool pending = false;
    bool stop = false;
    // Each side wakes the other only when it waits: a wake costs more than a short write.
    bool threadWaiting = false;
    bool writerWaiting = false;
    std::atomic<bool> failed{false};
    // Must be joined through Finish before this object is destroyed; destroying a joinable
    // std::thread ends the program.
    std::thread thread;
};

TextWriter::TextWriter() = default;

TextWriter::TextWriter(Writes writes) : m_writes(writes) {}

TextWriter::~TextWriter()
{
    Abandon();
}

// Call right after opening m_file. A refused open counts as a failure, so a later Close reports
// NotWritten instead of success.
void TextWriter::Opened()
{
    m_offset = 0;
    m_used = 0;
    m_failed = !m_file.IsOpen();
}

Status TextWriter::Create(const std::string& path)
{
    // Ends a helper thread still writing the previous file before m_file is opened again.
    Abandon();
    m_path = path;
    Status opened = m_file.CreateReplacing(path);
    Opened();
    return opened;
}

Status TextWriter::OpenForAppend(const std::string& path)
{
    Abandon();
    m_path = path;
    Status opened = m_file.OpenForAppend(path);
    Opened();
    // Must follow Opened, which sets the offset to 0.
    m_offset = m_file.OriginalSize();
    return opened;
}

// Text collects in m_written, and file changes only when Close swaps the two, so file must outlive
// the writing.
void TextWriter::CreateIn(std::string& file, const std::string& name)
{
    Abandon();
    m_path = name;
    m_memory = &file;
    m_written.clear();
    m_offset = 0;
    m_used = 0;
    m_failed = false;
}

void TextWriter::OpenForAppendIn(std::string& file, const std::string& name)
{
    CreateIn(file, name);
    // After CreateIn, which clears m_written. The copy puts the existing text in front of what is
    // appended.
    m_written = file;
    m_offset = file.size();
}

void TextWriter::Write(std::string_view text)
{
    if (!IsOpen() || text.empty())
        return;
    std::memcpy(BeginWrite(text.size()), text.data(), text.size());
    m_used += text.size();
}

// Ends each line with "\r\n", so a text of 3 bytes takes 5. Room for both parts is asked for at
// once, which keeps the line in one piece in the buffer.
void TextWriter::WriteLine(std::string_view text)
{
    if (!IsOpen())
        return;
    char* out = BeginWrite(text.size() + 2);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\r';
    out[text.size() + 1] = '\n';
    m_used += text.size() + 2;
}

// The size is checked after Flush because Flush may swap in the helper thread's buffer, which can
// be empty or smaller. A text larger than kBufferSize gets a buffer of its own size.
char* TextWriter::MakeRoom(std::size_t size)
{
    Flush();
    if (m_buffer.size() < size || m_buffer.size() < kBufferSize)
        m_buffer.resize(std::max(kBufferSize, size));
    return m_buffer.data();
}

void TextWriter::Flush()
{
    // Also keeps a helper thread from being started for a file with nothing to write.
    if (m_used == 0)
        return;
    if (m_memory) {
        m_written.append(m_buffer.data(), m_used);
        m_offset += m_used;
        m_used = 0;
        return;
    }
    // The thread starts at the first flush of a file, not at its opening. If none can be created,
    // the writer stays with direct writes from then on.
    if (m_file.IsOpen() && m_writes == Writes::Background && !m_background && !m_failed &&
        HelperThreadsAllowed()) {
        auto background = std::make_unique<Background>(m_file, m_offset);
        try {
            background->Start();
            m_background = std::move(background);
        } catch (const std::system_error&) {
            // No thread to be had: the writes are made here instead.
            m_writes = Writes::Direct;
        }
    }
    if (m_background) {
        m_background->Hand(m_buffer, m_used);
    } else if (m_file.IsOpen() && !m_failed) {
        if (m_file.Write(m_buffer.data(), m_used))
            m_offset += m_used;
        else
            m_failed = true;
    }
    // Reset after a failure too, so callers can go on writing; the error is kept for Close.
    m_used = 0;
}

// May turn true late: a buffer still with the helper thread has no result yet.
bool TextWriter::Failed() const
{
    return m_failed || (m_background && m_background->failed.load(std::memory_order_acquire));
}

// Joins the thread first, so its result is final when it is carried over to m_failed, which
// outlives the Background.
void TextWriter::StopBackground()
{
    if (!m_background)
        return;
    m_background->Finish();
    if (m_background->failed.load(std::memory_order_acquire))
        m_failed = true;
    m_background.reset();
}

// Pushes out all buffered text and waits for its result, but does not put the file in place; that
// takes Close.
bool TextWriter::Complete()
{
    Flush();
    StopBackground();
    return !m_failed;
}

Status TextWriter::Close(const SafeFile::LastChance& lastChance)
{
    if (m_memory) {
        Flush();
        if (lastChance && !lastChance()) {
            Abandon();
            return Failure{FailureKind::Stopped, m_path};
        }
        // The target gets the whole text in one step; its old contents land in m_written and are
        // cleared.
        m_memory->swap(m_written);
        m_memory = nullptr;
        m_written.clear();
        return {};
    }
    if (!m_file.IsOpen()) {
        // With nothing open, only an earlier failure, such as a refused open, is an error; closing
        // an unused writer succeeds.
        if (m_failed)
            return Failure{FailureKind::NotWritten, m_path};
        return {};
    }
    Flush();
    // The thread writes through m_file, so it must have ended before Commit or Abandon.
    StopBackground();
    if (m_failed) {
        m_file.Abandon();
        return m_file.WriteFailure();
    }
    Status committed = m_file.Commit(lastChance);
    m_failed = !committed.Ok();
    return committed;
}

// Text still in the buffer is dropped, while a buffer already handed over is finished first. The
// thread is stopped before m_file is abandoned because it uses that file.
void TextWriter::Abandon()
{
    m_used = 0;
    m_memory = nullptr;
    m_written.clear();
    StopBackground();
    m_file.Abandon();
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes)
{
    const auto failed = [&path](std::string reason, int error = 0) {
        // Lets callers tell a file that does not exist from one that cannot be read.
        const FailureKind kind = error == ENOENT ? FailureKind::Missing : FailureKind::NotRead;
        return Failure{kind, path, std::move(reason), {}, error};
    };
    // Without blocking, as TextReader opens: a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return failed(std::generic_category().message(error), error);
    }
    std::string notRegular = NotRegularFileReason(fd);
    if (!notRegular.empty()) {
        ::close(fd);
        return failed(std::move(notRegular));
    }
    std::string bytes;
    char chunk[65536];
    std::string reason;
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal interrupted the call before any byte was read, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            reason = std::generic_category().message(error);
            break;
        }
        if (got == 0)
            break;
        // Tested before appending, so bytes never exceeds maxBytes. Exactly maxBytes is accepted:
        // with a limit of 65536, a full first chunk passes and one more byte fails.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            reason = "it is larger than " + SizeText(maxBytes);
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // A non-empty reason marks the failure, and the bytes read so far are discarded.
    if (!reason.empty())
        return failed(std::move(reason), error);
    return bytes;
}

// A failed write shows up in the status of Close, and the file at path is replaced only when Close
// succeeds.
Status WriteWholeFile(const std::string& path, std::string_view bytes)
{
    TextWriter writer;
    Status created = writer.Create(path);
    if (!created)
        return created;
    writer.Write(bytes);
    return writer.Close();
}

} // namespace rq
