// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Ov2Layout.h"

namespace rq {

namespace {

// Reads an OV2 file one record per call: the type byte decides how the rest is read or skipped,
// and a true return leaves the reader at the next record. When a read, skip or length test fails,
// ShortRecord picks the fault text, a read error taking precedence over a bad length.
constexpr std::int32_t kSkipperHeaderLength = 5; // type, length
constexpr std::uint64_t kDeletedRecordBody = 20; // type 1 is always 21 bytes
constexpr std::int32_t kPointHeaderLength = 13;  // type, length, longitude, latitude

// Why a record could not be read whole.
std::string ShortRecord(const BinaryReader& reader, std::int32_t length, std::int32_t least)
{
    if (reader.Failed())
        return "read error";
    if (length < least)
        return "record length " + std::to_string(length) + " too small";
    return "record cut short";
}

} // namespace

bool ReadOv2Record(BinaryReader& reader, std::string& scratch, Ov2Record& record,
                   std::string& fault)
{
    fault.clear();
    record = Ov2Record{};
    record.start = reader.Position();
    if (!reader.ReadByte(record.type)) {
        if (reader.Failed())
            fault = "read error";
        return false;
    }
    std::int32_t& length = record.length;
    if (record.type == 0) {
        const bool read = reader.ReadInt32LE(length);
        // The length is tested before the subtraction, since a negative result would turn into a
        // huge unsigned skip.
        if (read && length >= kSkipperHeaderLength &&
            reader.Skip(static_cast<std::uint64_t>(length - kSkipperHeaderLength)))
            return true;
        // If the length itself could not be read, the least length stands in for it, so the fault
        // is not "too small".
        fault = ShortRecord(reader, read ? length : kSkipperHeaderLength, kSkipperHeaderLength);
        return false;
    }
    if (record.type == 1) {
        if (reader.Skip(kDeletedRecordBody))
            return true;
        fault = ShortRecord(reader, 0, 0);
        return false;
    }
    if (record.type != 2 && record.type != 3) {
        fault = "record type " + std::to_string(record.type);
        return false;
    }
    const bool read = reader.ReadInt32LE(length) && reader.ReadInt32LE(record.longitude) &&
                      reader.ReadInt32LE(record.latitude);
    // The limit is 13 + 4096 + 1 = 4110, so a record of 4111 bytes has its remaining 4098 skipped.
    if (read && length > kMostPointRecordLength) {
        record.kind = Ov2Record::Kind::TooLarge;
        if (reader.Skip(static_cast<std::uint64_t>(length - kPointHeaderLength)))
            return true;
        fault = ShortRecord(reader, length, kPointHeaderLength + 1);
        return false;
    }
    if (read && length > kPointHeaderLength &&
        reader.ReadView(static_cast<std::uint64_t>(length - kPointHeaderLength), record.text,
                        scratch)) {
        record.kind = Ov2Record::Kind::Point;
        return true;
    }
    // The least is 14, as a point needs at least one byte of text after its 13-byte header.
    fault = ShortRecord(reader, read ? length : kPointHeaderLength + 1, kPointHeaderLength + 1);
    return false;
}

} // namespace rq
