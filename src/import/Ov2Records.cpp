// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/Ov2Records.h"

#include "import/Ov2Conversion.h"

namespace rq {

namespace {

// Walks an OV2 file record by record, handing out points and passing over skippers and deleted
// records. Next reads the type byte, then the fields that type calls for, and leaves the result in
// members that hold until the next call. Damage is described in m_damage, mostly through Fault,
// before the step is returned. After a Fault step the caller must stop, since the reader's
// position no longer marks the start of a record.
constexpr std::int32_t kSkipperHeaderLength = 5; // type, length
constexpr std::uint64_t kDeletedRecordBody = 20; // type 1 is always 21 bytes
constexpr std::int32_t kPointHeaderLength = 13;  // type, length, longitude, latitude

} // namespace

std::string Ov2RecordDamage::Text() const
{
    switch (kind) {
    case Kind::CutShort:
        return "record cut short";
    case Kind::LengthTooSmall:
        return "record length " + std::to_string(value) + " too small";
    case Kind::LengthTooLarge:
        return "record length " + std::to_string(value) + " too large";
    case Kind::UnknownType:
        return "record type " + std::to_string(value);
    case Kind::ReadError:
        return "read error";
    }
    return "record cut short";
}

Ov2Records::Step Ov2Records::Fault(std::int32_t length, std::int32_t least)
{
    using Kind = Ov2RecordDamage::Kind;
    // A read error comes first, because it explains whatever else went wrong. Callers whose length
    // was never fully read pass length equal to least, which rules out LengthTooSmall.
    if (m_reader.Failed())
        m_damage = {Kind::ReadError, 0};
    else if (length < least)
        m_damage = {Kind::LengthTooSmall, length};
    else
        m_damage = {Kind::CutShort, 0};
    return Step::Fault;
}

Ov2Records::Step Ov2Records::Next()
{
    // The oversized point was reported by the previous call; m_recordStart still names it, so this
    // fault gets the same offset.
    if (m_faultPending) {
        m_faultPending = false;
        return Fault(kPointHeaderLength + 1, kPointHeaderLength + 1);
    }
    std::uint8_t type = 0;
    for (;;) {
        m_recordStart = m_reader.Position();
        // Running out of bytes is a clean end only here, between two records.
        if (!m_reader.ReadByte(type)) {
            if (!m_reader.Failed())
                return Step::End;
            m_damage = {Ov2RecordDamage::Kind::ReadError, 0};
            return Step::Fault;
        }
        std::int32_t length = 0;
        if (type == 0) {
            const bool read = m_reader.ReadInt32LE(length);
            // The length is checked before the subtraction, since a negative difference would turn
            // into a huge unsigned skip. A length of 5 skips nothing.
            if (!read || length < kSkipperHeaderLength ||
                !m_reader.Skip(static_cast<std::uint64_t>(length - kSkipperHeaderLength)))
                return Fault(read ? length : kSkipperHeaderLength, kSkipperHeaderLength);
        } else if (type == 1) {
            if (!m_reader.Skip(kDeletedRecordBody))
                return Fault(0, 0);
        } else if (type == 2 || type == 3) {
            const bool read = m_reader.ReadInt32LE(length) && m_reader.ReadInt32LE(m_longitude) &&
                              m_reader.ReadInt32LE(m_latitude);
            // The limit is 13 + 4096 + 1 = 4110 bytes.
            if (read && length > kMostPointRecordLength) {
                // Never allocated: skipped whole, and the file goes on after it.
                m_damage = {Ov2RecordDamage::Kind::LengthTooLarge, length};
                m_faultPending =
                    !m_reader.Skip(static_cast<std::uint64_t>(length - kPointHeaderLength));
                return Step::TooLarge;
            }
            // At least one text byte is required: length 14 is a point holding only its
            // terminating byte, 13 is too small.
            if (!read || length <= kPointHeaderLength ||
                !m_reader.ReadView(static_cast<std::uint64_t>(length - kPointHeaderLength), m_text,
                                   m_scratch))
                return Fault(read ? length : kPointHeaderLength + 1, kPointHeaderLength + 1);
            return Step::Point;
        } else {
            // An unknown type gives no way to tell its length, so the next record cannot be found.
            m_damage = {Ov2RecordDamage::Kind::UnknownType, type};
            return Step::Fault;
        }
    }
}

} // namespace rq
