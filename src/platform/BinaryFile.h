// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// Reads a binary file front to back through a small buffer. Every read is checked against
// the bytes the file still holds, so a length taken from the file itself can never make the
// reader allocate, skip or read past the data: such a read fails and consumes nothing.
class BinaryReader
{
public:
    BinaryReader() = default;
    ~BinaryReader();
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    // Opens an ordinary file; false for a folder, a device or a file that cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    void Close();

    // Bytes between the read position and the end of the file as it was when opened.
    std::uint64_t Remaining() const { return m_size - m_position; }
    // The read position: bytes from the start of the file.
    std::uint64_t Position() const { return m_position; }

    bool ReadByte(std::uint8_t& value);
    // A signed 32-bit number, least significant byte first.
    bool ReadInt32LE(std::int32_t& value);
    // Replaces `out` with the next `count` bytes.
    bool ReadBytes(std::uint64_t count, std::string& out);
    // The next `count` bytes as a view, valid until the next read: into the reader's buffer
    // when they fit there (no copy), else copied into `scratch`.
    bool ReadView(std::uint64_t count, std::string_view& view, std::string& scratch);
    bool Skip(std::uint64_t count);

    // True after a read error or a file that turned out shorter than its size.
    bool Failed() const { return m_failed; }

private:
    bool Fill();

    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    bool m_failed = false;
};

} // namespace rq
