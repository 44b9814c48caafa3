// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadAheadTextReader.h"

#include "platform/BufferSizes.h"
#include "platform/FileServices.h"

#include <algorithm>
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
// The chunk TextReader reads, so that blocks come in the same sizes.
constexpr std::size_t kChunk = kFileChunkSize;
} // namespace

// The reading thread of a ReadAheadTextReader. It reads the files in turn into buffers of a
// small pool and queues what it read; the reader takes the items in order and gives the
// buffers back. A chunk is read kRoom bytes into its buffer, so the reader can put the
// unfinished line of the chunk before in front of it without moving the chunk.
struct ReadAheadTextReader::Ahead
{
    static constexpr std::size_t kRoom = kChunk / 4;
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
        if (!HelperThreadsAllowed())
            return;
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
            stamp = StampOf(fd);
            bytesRead = 0;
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
            bytesRead += static_cast<std::uint64_t>(got);
            Queue(Item{Kind::Data, file, std::move(buffer), kRoom, static_cast<std::size_t>(got)});
            return true;
        }
        pool.push_back(std::move(buffer));
        // A file cut or rewritten while it was read may have given a cut last line.
        const bool unchanged = got == 0 && UnchangedWhileRead(fd, stamp, bytesRead);
        ::close(fd);
        fd = -1;
        if (got < 0 || !unchanged) {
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
    std::optional<FileStamp> stamp; // of the file fd reads, when it was opened
    std::uint64_t bytesRead = 0;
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
    m_atStart = true;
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
        SkipByteOrderMarkAtStart();
        return true;
    }
    // A long line: the bytes are copied in as TextReader reads them, growing the buffer by
    // the same rule.
    const std::size_t room = text_buffer::MakeRoom(m_buffer, m_begin, m_end);
    if (room == 0) {
        m_failed = true;
        return false;
    }
    const std::size_t got = std::min(item.size, room);
    std::memcpy(m_buffer.data() + m_end, item.buffer.data() + item.begin, got);
    m_end += got;
    item.begin += got;
    item.size -= got;
    if (item.size == 0) {
        ahead.Give(std::move(item.buffer));
        ahead.partial.reset();
    }
    SkipByteOrderMarkAtStart();
    return true;
}

void ReadAheadTextReader::SkipByteOrderMarkAtStart()
{
    // A file's first chunk is whole (or the whole file), as TextReader's first read.
    if (m_atStart) {
        m_atStart = false;
        text_buffer::SkipByteOrderMark(m_buffer, m_begin, m_end);
    }
}

bool ReadAheadTextReader::ReadBlock(std::string_view& block)
{
    if (!m_open || m_failed)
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

} // namespace rq
