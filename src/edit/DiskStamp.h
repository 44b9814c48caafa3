// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// What a file on disk was when it was read: enough to tell later whether someone else has
// written it since. Size, modification time and inode change with almost every write; the
// content hash settles the rest (a write within the same clock tick, a copy put back).
struct DiskStamp
{
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t hash = 0;

    bool SameFileAs(const DiskStamp& other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs &&
               device == other.device && inode == other.inode;
    }
};

// FNV-1a over the bytes, 64 bits: fast, and only ever compared within this program.
std::uint64_t ContentHash(std::string_view bytes);

// The stamp of the file at path without its hash (exists false when there is none).
DiskStamp StatStamp(const std::string& path);

} // namespace rq
