// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/Ov2Records.h"

#include "import/Ov2Conversion.h"

namespace rq {

namespace {

constexpr std::int32_t kSkipperHeaderLength = 5; // type, length
constexpr std::uint64_t kDeletedRecordBody = 20; // type 1 is always 21 bytes
constexpr std::int32_t kPointHeaderLength = 13;  // type, length, longitude, latitude

} // namespace

Ov2Records::Step Ov2Records::Fault(std::int32_t length, std::int32_t least)
{
    if (m_reader.Failed())
        m_reason = "read error";
    else if (length < least)
        m_reason = "record length " + std::to_string(length) + " too small";
    else
        m_reason = "record cut short";
    return Step::Fault;
}

Ov2Records::Step Ov2Records::Next()
{
    if (m_faultPending) {
        m_faultPending = false;
        return Fault(kPointHeaderLength + 1, kPointHeaderLength + 1);
    }
    std::uint8_t type = 0;
    for (;;) {
        m_recordStart = m_reader.Position();
        if (!m_reader.ReadByte(type)) {
            if (!m_reader.Failed())
                return Step::End;
            m_reason = "read error";
            return Step::Fault;
        }
        std::int32_t length = 0;
        if (type == 0) {
            const bool read = m_reader.ReadInt32LE(length);
            if (!read || length < kSkipperHeaderLength ||
                !m_reader.Skip(static_cast<std::uint64_t>(length - kSkipperHeaderLength)))
                return Fault(read ? length : kSkipperHeaderLength, kSkipperHeaderLength);
        } else if (type == 1) {
            if (!m_reader.Skip(kDeletedRecordBody))
                return Fault(0, 0);
        } else if (type == 2 || type == 3) {
            const bool read = m_reader.ReadInt32LE(length) && m_reader.ReadInt32LE(m_longitude) &&
                              m_reader.ReadInt32LE(m_latitude);
            if (read && length > kMostPointRecordLength) {
                // Never allocated: skipped whole, and the file goes on after it.
                m_reason = "record length " + std::to_string(length) + " too large";
                m_faultPending =
                    !m_reader.Skip(static_cast<std::uint64_t>(length - kPointHeaderLength));
                return Step::TooLarge;
            }
            if (!read || length <= kPointHeaderLength ||
                !m_reader.ReadView(static_cast<std::uint64_t>(length - kPointHeaderLength), m_text,
                                   m_scratch))
                return Fault(read ? length : kPointHeaderLength + 1, kPointHeaderLength + 1);
            return Step::Point;
        } else {
            m_reason = "record type " + std::to_string(type);
            return Step::Fault;
        }
    }
}

} // namespace rq
