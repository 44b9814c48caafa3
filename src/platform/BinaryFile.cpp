// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BinaryFile.h"

#include "platform/BufferSizes.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace rq {

namespace {
// Buffered forward reading of an ordinary file. Open takes the file's size, and the reads and Skip
// compare what they need with Remaining() before they touch the data. Unread bytes lie in m_buffer
// from m_begin up to m_end; Fill moves them to the front and appends more, so m_position trails
// the stream's own offset by m_end - m_begin. Once Fill or a seek has failed, m_failed stays set
// until the next Open and Fill gets nothing more from the file.
constexpr std::size_t kBufferSize = kFileChunkSize;
} // namespace

BinaryReader::~BinaryReader()
{
    Close();
}

bool BinaryReader::Open(const std::string& path)
{
    Close();
    m_failed = false;
    m_begin = m_end = 0;
    m_size = m_position = 0;
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        return false;
    struct stat info
    {
    };
    // On Linux a folder can be opened with "rb" too, so it is this test of the type that turns it
    // away. Asking the open stream, not the path, means the answer is about the very file that was
    // opened.
    if (fstat(fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        Close();
        return false;
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    if (m_buffer.size() < kBufferSize)
        m_buffer.resize(kBufferSize);
    return true;
}

void BinaryReader::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool BinaryReader::Fill()
{
    if (!m_file || m_failed)
        return false;
    // Makes room behind the unread bytes. Without the move, a number straddling the end of a full
    // buffer would leave fread no space, and its 0 would be taken for a read error. Callers come
    // here only with fewer unread bytes than the buffer holds.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    if (got == 0) {
        // The size said there was more: the file shrank or could not be read.
        m_failed = true;
        return false;
    }
    m_end += got;
    return true;
}

bool BinaryReader::ReadByte(std::uint8_t& value)
{
    if (Remaining() < 1)
        return false;
    if (m_begin == m_end && !Fill())
        return false;
    value = m_buffer[m_begin++];
    ++m_position;
    return true;
}

bool BinaryReader::ReadInt32LE(std::int32_t& value)
{
    if (Remaining() < 4)
        return false;
    while (m_end - m_begin < 4) {
        if (!Fill())
            return false;
    }
    const unsigned char* p = m_buffer.data() + m_begin;
    // Put together byte by byte, so the result does not depend on the machine's byte order: 01 02
    // 00 00 gives 0x0201 = 513, FF FF FF FF gives -1.
    const std::uint32_t bits =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    value = static_cast<std::int32_t>(bits);
    m_begin += 4;
    m_position += 4;
    return true;
}

bool BinaryReader::ReadBytes(std::uint64_t count, std::string& out)
{
    out.clear();
    if (count > Remaining())
        return false;
    // count is now bounded by the file's real size.
    out.reserve(static_cast<std::size_t>(count));
    std::uint64_t left = count;
    while (left > 0) {
        if (m_begin == m_end && !Fill())
            return false;
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, m_end - m_begin));
        out.append(reinterpret_cast<const char*>(m_buffer.data() + m_begin), take);
        m_begin += take;
        m_position += take;
        left -= take;
    }
    return true;
}

bool BinaryReader::ReadView(std::uint64_t count, std::string_view& view, std::string& scratch)
{
    if (count > Remaining())
        return false;
    if (count > m_buffer.size()) {
        if (!ReadBytes(count, scratch))
            return false;
        view = scratch;
        return true;
    }
    // count is at most the buffer's size here, so Fill can always make room for the whole of it in
    // one piece.
    while (m_end - m_begin < count) {
        if (!Fill())
            return false;
    }
    const auto size = static_cast<std::size_t>(count);
    view = std::string_view(reinterpret_cast<const char*>(m_buffer.data() + m_begin), size);
    m_begin += size;
    m_position += size;
    return true;
}

bool BinaryReader::Skip(std::uint64_t count)
{
    if (count > Remaining())
        return false;
    const std::size_t buffered = m_end - m_begin;
    if (count <= buffered) {
        m_begin += static_cast<std::size_t>(count);
        m_position += count;
        return true;
    }
    // The stream already stands behind the buffered bytes, so only the rest is sought: with 10
    // bytes buffered, Skip(100) seeks 90 and drops the buffer.
    const std::uint64_t beyond = count - buffered;
    if (fseeko(m_file, static_cast<off_t>(beyond), SEEK_CUR) != 0) {
        m_failed = true;
        return false;
    }
    m_begin = m_end = 0;
    m_position += count;
    return true;
}

} // namespace rq
