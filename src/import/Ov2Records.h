// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BinaryFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// What is wrong with the record that Ov2Records::Next just passed over or stopped at. A
// damaged record, not a failure of the program: the callers put Text() in the report of
// records passed over.
struct Ov2RecordDamage
{
    enum class Kind {
        CutShort,       // the file ends inside the record
        LengthTooSmall, // value: the length the record gives
        LengthTooLarge, // value: the length the record gives
        UnknownType,    // value: the type byte
        ReadError,      // the file could not be read on
    };
    Kind kind = Kind::CutShort;
    std::int64_t value = 0;

    // "record cut short", "record length 3 too small", "record length 9000 too large",
    // "record type 7", "read error".
    std::string Text() const;
};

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
        TooLarge, // a point longer than kMostPointRecordLength, skipped whole (Damage())
        End,      // the clean end of the file
        Fault     // the file is damaged from here on (Damage())
    };

    explicit Ov2Records(BinaryReader& reader) : m_reader(reader) {}

    Step Next();

    // Where the record that Next just gave starts: its byte offset in the file.
    std::uint64_t RecordStart() const { return m_recordStart; }
    std::int32_t Longitude() const { return m_longitude; }
    std::int32_t Latitude() const { return m_latitude; }
    // The point's text with its terminating zero, as the file holds it.
    std::string_view Text() const { return m_text; }
    const Ov2RecordDamage& Damage() const { return m_damage; }

private:
    Step Fault(std::int32_t length, std::int32_t least);

    BinaryReader& m_reader;
    std::uint64_t m_recordStart = 0;
    std::int32_t m_longitude = 0;
    std::int32_t m_latitude = 0;
    std::string_view m_text;
    std::string m_scratch;
    Ov2RecordDamage m_damage;
    // A too large point whose skip ran past the end: the fault comes with the next call.
    bool m_faultPending = false;
};

} // namespace rq
