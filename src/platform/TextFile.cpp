#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace rq {

namespace {
constexpr std::size_t kChunk = 256u * 1024u;
constexpr std::size_t kWriteChunk = 256u * 1024u;

bool IsRegularFile(std::FILE* file)
{
    struct stat info
    {
    };
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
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

TextWriter::~TextWriter()
{
    Close();
}

bool TextWriter::Create(const std::string& path)
{
    Close();
    m_failed = false;
    m_used = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        m_failed = true;
    return m_file != nullptr;
}

bool TextWriter::OpenForAppend(const std::string& path)
{
    Close();
    m_failed = false;
    m_used = 0;
    // "r+b" never creates the file; seeking to the end gives append semantics.
    m_file = std::fopen(path.c_str(), "r+b");
    if (m_file && (!IsRegularFile(m_file) || std::fseek(m_file, 0, SEEK_END) != 0)) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_file)
        m_failed = true;
    return m_file != nullptr;
}

void TextWriter::Write(std::string_view text)
{
    if (!m_file)
        return;
    std::memcpy(BeginWrite(text.size()), text.data(), text.size());
    m_used += text.size();
}

void TextWriter::WriteLine(std::string_view text)
{
    if (!m_file)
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
    if (m_buffer.size() < size)
        m_buffer.resize(std::max(kWriteChunk, size));
    return m_buffer.data();
}

void TextWriter::Flush()
{
    if (m_used == 0)
        return;
    if (m_file && std::fwrite(m_buffer.data(), 1, m_used, m_file) != m_used)
        m_failed = true;
    m_used = 0;
}

bool TextWriter::Close()
{
    if (!m_file)
        return !m_failed;
    Flush();
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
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
