// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BinaryFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// Far longer than any real point name, yet a record line that holds it stays a small fraction
// of the longest line any reader of camera files takes (TextReader::kMaxLineLength), so the
// export and every later import read it like any other.
inline constexpr std::size_t kMaxPointNameLength = 4096;
// The longest point record read: its fixed part (type, length, coordinates), a name of the
// cap and its terminating zero. A longer one is damaged: reported, skipped whole without its
// length ever being allocated, and the file reads on.
inline constexpr std::int32_t kMostPointRecordLength =
    13 + static_cast<std::int32_t>(kMaxPointNameLength) + 1;

// One record of an OV2 file. The layout: a type byte; types 0, 2 and 3 then give the whole
// record's length, type 1 is always 21 bytes; 2 and 3 (points) then hold longitude and
// latitude in 1/100000 degree and the zero-ended name.
struct Ov2Record
{
    enum class Kind {
        Skipped,  // type 0 or 1: nothing for a camera
        Point,    // type 2 or 3
        TooLarge, // a point longer than kMostPointRecordLength, skipped whole (length says how
                  // long)
    };
    Kind kind = Kind::Skipped;
    std::uint64_t start = 0; // byte offset of the record in the file
    std::uint8_t type = 0;
    std::int32_t length = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    // The name with its terminating zero, valid until the next read (Point only).
    std::string_view text;
};

// Reads the record at the reader's position into record. False at the end of the file (fault
// left empty) or when the file cannot be read on: fault then says why ("record type 9",
// "record length 4 too small", "record cut short", "read error"), at record.start. A record
// too large whose skip then fails is both: kind TooLarge and a fault.
bool ReadOv2Record(BinaryReader& reader, std::string& scratch, Ov2Record& record,
                   std::string& fault);

} // namespace rq
