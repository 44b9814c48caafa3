// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BinaryFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// The records of an OV2 file, one at a time, for the import's conversion and the add's
// reader alike. The layout: a type byte; types 0 (a skipper), 2 and 3 (points) then give the
// whole record's length as a little-endian 32-bit number, type 1 (a deleted record) is always
// 21 bytes; a point then holds its longitude and latitude in 1/100000 degree and its
// zero-ended text. Skippers and deleted records are passed over here.
class Ov2Records
{
public:
    enum class Step {
        Point,    // Longitude(), Latitude() and Text() hold it until the next call
        TooLarge, // a point longer than kMostPointRecordLength, skipped whole (Reason())
        End,      // the clean end of the file
        Fault     // the file is damaged from here on (Reason())
    };

    explicit Ov2Records(BinaryReader& reader) : m_reader(reader) {}

    Step Next();

    // Where the record that Next just gave starts: its byte offset in the file.
    std::uint64_t RecordStart() const { return m_recordStart; }
    std::int32_t Longitude() const { return m_longitude; }
    std::int32_t Latitude() const { return m_latitude; }
    // The point's text with its terminating zero, as the file holds it.
    std::string_view Text() const { return m_text; }
    // "record cut short", "record length 3 too small", "record length 9000 too large",
    // "record type 7", "read error".
    const std::string& Reason() const { return m_reason; }

private:
    Step Fault(std::int32_t length, std::int32_t least);

    BinaryReader& m_reader;
    std::uint64_t m_recordStart = 0;
    std::int32_t m_longitude = 0;
    std::int32_t m_latitude = 0;
    std::string_view m_text;
    std::string m_scratch;
    std::string m_reason;
    // A too large point whose skip ran past the end: the fault comes with the next call.
    bool m_faultPending = false;
};

} // namespace rq
