#include "platform/TextFile.h"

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
constexpr std::size_t kChunk = 256u * 1024u;

bool IsRegularFile(int fd)
{
    struct stat info
    {
    };
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsRegularFile(std::FILE* file)
{
    return IsRegularFile(fileno(file));
}

// Every byte, however many calls it takes.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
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
} // namespace

TextReader::~TextReader()
{
    Close();
}

bool TextReader::Open(const std::string& path)
{
    Close();
    m_failed = false;
    m_eof = false;
    m_begin = m_end = 0;
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file && !IsRegularFile(m_file)) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_file) {
        m_failed = true;
        return false;
    }
    if (m_buffer.size() < kChunk + kReadPadding)
        m_buffer.resize(kChunk + kReadPadding);
    return true;
}

void TextReader::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool TextReader::Fill()
{
    if (m_eof || !m_file)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    std::size_t capacity = m_buffer.size() - kReadPadding;
    if (m_end == capacity) {
        if (capacity >= kMaxLineLength + 2) {
            m_failed = true;
            return false;
        }
        capacity *= 2;
        m_buffer.resize(capacity + kReadPadding);
    }
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, capacity - m_end, m_file);
    if (got == 0) {
        if (std::ferror(m_file))
            m_failed = true;
        m_eof = true;
        return false;
    }
    m_end += got;
    return true;
}

bool TextReader::ReadLine(std::string_view& line)
{
    if (!m_file || m_failed)
        return false;
    std::size_t searchFrom = m_begin;
    for (;;) {
        const char* start = m_buffer.data() + searchFrom;
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', m_end - searchFrom));
        if (nl) {
            const std::size_t lineEnd = static_cast<std::size_t>(nl - m_buffer.data());
            std::size_t length = lineEnd - m_begin;
            if (length > 0 && m_buffer[lineEnd - 1] == '\r')
                --length;
            if (length > kMaxLineLength) {
                m_failed = true;
                return false;
            }
            line = std::string_view(m_buffer.data() + m_begin, length);
            m_begin = lineEnd + 1;
            return true;
        }
        const std::size_t scanned = m_end - m_begin;
        if (!Fill()) {
            if (m_failed)
                return false;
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

bool TextReader::ReadBlock(std::string_view& block)
{
    if (!m_file || m_failed)
        return false;
    for (;;) {
        if (m_end > m_begin) {
            const char* start = m_buffer.data() + m_begin;
            const auto* last = static_cast<const char*>(memrchr(start, '\n', m_end - m_begin));
            if (last) {
                block = std::string_view(start, static_cast<std::size_t>(last + 1 - start));
                m_begin = static_cast<std::size_t>(last + 1 - m_buffer.data());
                return true;
            }
        }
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

bool TextReader::ReadLine(std::string& line)
{
    std::string_view view;
    if (!ReadLine(view))
        return false;
    line.assign(view);
    return true;
}

// The reading thread of a ReadAheadTextReader. It reads the files in turn into buffers of a
// small pool and queues what it read; the reader takes the items in order and gives the
// buffers back. A chunk is read kRoom bytes into its buffer, so the reader can put the
// unfinished line of the chunk before in front of it without moving the chunk.
struct ReadAheadTextReader::Ahead
{
    static constexpr std::size_t kRoom = 64u * 1024u;
    static constexpr std::size_t kBuffers = 3;

    enum class Kind { Data, End, OpenFailed, ReadFailed };
    struct Item
    {
        Kind kind;
        std::size_t file;
        std::vector<char> buffer; // Data: the bytes at [begin, begin + size)
        std::size_t begin = 0;
        std::size_t size = 0;
    };

    explicit Ahead(std::vector<std::string> list) : paths(std::move(list))
    {
        for (std::size_t i = 0; i < kBuffers; ++i)
            pool.emplace_back(kChunk + TextReader::kReadPadding);
    }

    ~Ahead()
    {
        if (thread.joinable()) {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
        if (fd >= 0)
            ::close(fd);
    }

    void Start()
    {
        // Set first: the thread may run before the assignment below is done.
        threaded = true;
        try {
            thread = std::thread([this] {
                std::unique_lock lock(mutex);
                while (Produce(lock)) {
                }
                done = true;
                changed.notify_all();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the reader reads each chunk itself when it needs one.
            threaded = false;
        }
    }

    // The next item, read here when no thread reads ahead.
    Item Take()
    {
        std::unique_lock lock(mutex);
        if (!threaded) {
            while (queue.empty() && Produce(lock)) {
            }
        } else if (queue.empty() && !done) {
            if (producerWaiting)
                changed.notify_all(); // the buffers it waits for, given back one at a time
            readerWaiting = true;
            changed.wait(lock, [this] { return done || !queue.empty(); });
            readerWaiting = false;
        }
        // Nothing more comes after a failure or past the last file.
        if (queue.empty())
            return Item{Kind::ReadFailed, paths.size(), {}, 0, 0};
        Item item = std::move(queue.front());
        queue.pop_front();
        return item;
    }

    void Give(std::vector<char> buffer)
    {
        std::lock_guard lock(mutex);
        pool.push_back(std::move(buffer));
        // Waking a thread costs more than reading a chunk: the thread is woken once it can
        // read two, or when the reader waits for it (in Take).
        if (producerWaiting && pool.size() >= 2)
            changed.notify_all();
    }

    // Reads the next item and queues it; false once nothing more is to be read. Holds the lock
    // but while it opens or reads.
    bool Produce(std::unique_lock<std::mutex>& lock)
    {
        if (stop || file >= paths.size())
            return false;
        if (fd < 0) {
            lock.unlock();
            // Without blocking: a FIFO in the list would otherwise hold the thread, and the
            // reader's end with it, until something writes to it. Only regular files are read,
            // where the flag changes nothing.
            int opened = ::open(paths[file].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (opened >= 0 && !IsRegularFile(opened)) {
                ::close(opened);
                opened = -1;
            }
            lock.lock();
            if (opened < 0) {
                Queue(Item{Kind::OpenFailed, file, {}, 0, 0});
                return false; // the reader stops at a file it cannot open
            }
            fd = opened;
        }
        if (threaded && pool.empty()) {
            producerWaiting = true;
            changed.wait(lock, [this] { return stop || !pool.empty(); });
            producerWaiting = false;
        }
        if (stop)
            return false;
        std::vector<char> buffer = std::move(pool.back());
        pool.pop_back();
        lock.unlock();
        ssize_t got;
        do
            got = ::read(fd, buffer.data() + kRoom, kChunk - kRoom);
        while (got < 0 && errno == EINTR);
        lock.lock();
        if (got > 0) {
            Queue(Item{Kind::Data, file, std::move(buffer), kRoom, static_cast<std::size_t>(got)});
            return true;
        }
        pool.push_back(std::move(buffer));
        ::close(fd);
        fd = -1;
        if (got < 0) {
            Queue(Item{Kind::ReadFailed, file, {}, 0, 0});
            return false;
        }
        Queue(Item{Kind::End, file++, {}, 0, 0});
        return true;
    }

    void Queue(Item item)
    {
        queue.push_back(std::move(item));
        if (readerWaiting)
            changed.notify_all();
    }

    const std::vector<std::string> paths;
    std::mutex mutex;
    std::condition_variable changed; // an item queued or taken, a buffer given back, the end
    std::deque<Item> queue;
    std::vector<std::vector<char>> pool;
    std::size_t file = 0; // the file being read
    int fd = -1;
    bool stop = false;
    bool threaded = false; // a thread reads ahead (else Take reads)
    bool done = false;     // the thread has read all it will
    bool readerWaiting = false;
    bool producerWaiting = false;
    std::thread thread;
    // An item the reader took only part of.
    std::optional<Item> partial;
};

ReadAheadTextReader::ReadAheadTextReader(std::vector<std::string> paths)
    : m_ahead(std::make_unique<Ahead>(std::move(paths))),
      m_buffer(kChunk + TextReader::kReadPadding)
{
    m_ahead->Start();
}

ReadAheadTextReader::~ReadAheadTextReader() = default;

bool ReadAheadTextReader::OpenNext()
{
    Ahead& ahead = *m_ahead;
    // What is left of the file before is passed over.
    while (m_open && !m_eof && !m_failed) {
        Ahead::Item item = ahead.partial ? std::move(*ahead.partial) : ahead.Take();
        ahead.partial.reset();
        if (item.kind == Ahead::Kind::Data) {
            ahead.Give(std::move(item.buffer));
        } else {
            m_eof = true;
            m_failed = item.kind == Ahead::Kind::ReadFailed;
        }
    }
    m_open = false;
    if (m_failed || m_file >= ahead.paths.size()) {
        m_failed = true;
        return false;
    }
    m_begin = m_end = 0;
    m_eof = false;
    ++m_file;
    Ahead::Item first = ahead.Take();
    if (first.kind == Ahead::Kind::OpenFailed) {
        m_failed = true;
        return false;
    }
    m_open = true;
    ahead.partial = std::move(first);
    return true;
}

bool ReadAheadTextReader::Fill()
{
    if (m_eof || !m_open)
        return false;
    Ahead& ahead = *m_ahead;
    if (!ahead.partial)
        ahead.partial = ahead.Take();
    Ahead::Item& item = *ahead.partial;
    if (item.kind != Ahead::Kind::Data) {
        m_failed = item.kind == Ahead::Kind::ReadFailed;
        m_eof = true;
        ahead.partial.reset();
        return false;
    }
    const std::size_t pending = m_end - m_begin;
    const std::size_t baseSize = kChunk + TextReader::kReadPadding;
    if (item.begin == Ahead::kRoom && pending <= Ahead::kRoom && m_buffer.size() == baseSize) {
        // The unfinished line goes in front of the chunk, and the chunk's buffer becomes the
        // reader's.
        std::memcpy(item.buffer.data() + Ahead::kRoom - pending, m_buffer.data() + m_begin,
                    pending);
        m_buffer.swap(item.buffer);
        m_begin = Ahead::kRoom - pending;
        m_end = Ahead::kRoom + item.size;
        ahead.Give(std::move(item.buffer));
        ahead.partial.reset();
        return true;
    }
    // A long line: the bytes are copied in as TextReader reads them, growing the buffer by
    // the same rule.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, pending);
        m_end = pending;
        m_begin = 0;
    }
    std::size_t capacity = m_buffer.size() - TextReader::kReadPadding;
    if (m_end == capacity) {
        if (capacity >= TextReader::kMaxLineLength + 2) {
            m_failed = true;
            return false;
        }
        capacity *= 2;
        m_buffer.resize(capacity + TextReader::kReadPadding);
    }
    const std::size_t got = std::min(item.size, capacity - m_end);
    std::memcpy(m_buffer.data() + m_end, item.buffer.data() + item.begin, got);
    m_end += got;
    item.begin += got;
    item.size -= got;
    if (item.size == 0) {
        ahead.Give(std::move(item.buffer));
        ahead.partial.reset();
    }
    return true;
}

bool ReadAheadTextReader::ReadBlock(std::string_view& block)
{
    if (!m_open || m_failed)
        return false;
    for (;;) {
        if (m_end > m_begin) {
            const char* start = m_buffer.data() + m_begin;
            const auto* last = static_cast<const char*>(memrchr(start, '\n', m_end - m_begin));
            if (last) {
                block = std::string_view(start, static_cast<std::size_t>(last + 1 - start));
                m_begin = static_cast<std::size_t>(last + 1 - m_buffer.data());
                return true;
            }
        }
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

// The writer thread of a TextWriter with background writes. The writer hands it a full buffer
// and takes back the one it wrote before, so at most two buffers are in use.
struct TextWriter::Background
{
    Background(int file, std::uint64_t start) : fd(file), offset(start) {}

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
            if (!pending)
                return;
            lock.unlock();
            // After a failure nothing more is written: the file is incomplete anyway.
            if (!failed.load(std::memory_order_relaxed)) {
                if (WriteAll(fd, job.data(), jobSize)) {
                    StartWriteOut(fd, offset, jobSize);
                    offset += jobSize;
                } else {
                    failed.store(true, std::memory_order_release);
                }
            }
            lock.lock();
            pending = false;
            if (writerWaiting)
                idle.notify_one();
        }
    }

    const int fd;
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
    std::thread thread;
};

TextWriter::TextWriter() = default;

TextWriter::TextWriter(Writes writes) : m_writes(writes) {}

TextWriter::~TextWriter()
{
    Close();
}

bool TextWriter::Open(int fd)
{
    m_fd = fd;
    m_offset = 0;
    m_used = 0;
    m_failed = fd < 0;
    return fd >= 0;
}

bool TextWriter::Create(const std::string& path)
{
    Close();
    return Open(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool TextWriter::OpenForAppend(const std::string& path)
{
    Close();
    // Opened for reading too, as an update of the file, and never created; writing starts after
    // the last byte.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    off_t end = -1;
    if (fd >= 0 && (!IsRegularFile(fd) || (end = ::lseek(fd, 0, SEEK_END)) < 0)) {
        ::close(fd);
        fd = -1;
    }
    if (!Open(fd))
        return false;
    m_offset = static_cast<std::uint64_t>(end);
    return true;
}

void TextWriter::Write(std::string_view text)
{
    if (m_fd < 0)
        return;
    std::memcpy(BeginWrite(text.size()), text.data(), text.size());
    m_used += text.size();
}

void TextWriter::WriteLine(std::string_view text)
{
    if (m_fd < 0)
        return;
    char* out = BeginWrite(text.size() + 2);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\r';
    out[text.size() + 1] = '\n';
    m_used += text.size() + 2;
}

char* TextWriter::MakeRoom(std::size_t size)
{
    Flush();
    if (m_buffer.size() < size || m_buffer.size() < kBufferSize)
        m_buffer.resize(std::max(kBufferSize, size));
    return m_buffer.data();
}

void TextWriter::Flush()
{
    if (m_used == 0)
        return;
    if (m_fd >= 0 && m_writes == Writes::Background && !m_background && !m_failed) {
        auto background = std::make_unique<Background>(m_fd, m_offset);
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
    } else if (m_fd >= 0 && !m_failed) {
        if (WriteAll(m_fd, m_buffer.data(), m_used))
            m_offset += m_used;
        else
            m_failed = true;
    }
    m_used = 0;
}

bool TextWriter::Failed() const
{
    return m_failed || (m_background && m_background->failed.load(std::memory_order_acquire));
}

bool TextWriter::Close()
{
    if (m_fd < 0)
        return !m_failed;
    Flush();
    if (m_background) {
        m_background->Finish();
        if (m_background->failed.load(std::memory_order_acquire))
            m_failed = true;
        m_background.reset();
    }
    if (::close(m_fd) != 0)
        m_failed = true;
    m_fd = -1;
    return !m_failed;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    if (!IsRegularFile(file)) {
        std::fclose(file);
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            ok = !std::ferror(file);
            break;
        }
        if (bytes.size() + got > maxBytes) {
            ok = false;
            break;
        }
        bytes.append(chunk, got);
    }
    std::fclose(file);
    if (!ok)
        return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

} // namespace rq
