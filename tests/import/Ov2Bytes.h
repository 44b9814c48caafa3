// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rq::test {

// Assembles OV2 bytes record by record, numbers least significant byte first.
class Ov2Bytes
{
public:
    // A point record (type 2 or 3) whose length counts exactly its text.
    Ov2Bytes& Point(int type, std::int32_t x, std::int32_t y, std::string_view text)
    {
        return PointWithLength(type, static_cast<std::int32_t>(13 + text.size()), x, y, text);
    }
    // A point record with a length of our choosing, followed by the given text bytes.
    Ov2Bytes& PointWithLength(int type, std::int32_t length, std::int32_t x, std::int32_t y,
                              std::string_view text)
    {
        Byte(type).Int(length).Int(x).Int(y);
        m_bytes.append(text);
        return *this;
    }
    // A type 0 record with the given length and body bytes.
    Ov2Bytes& Skipper(std::int32_t length, std::string_view body)
    {
        Byte(0).Int(length);
        m_bytes.append(body);
        return *this;
    }
    // A type 1 record: its 20 content bytes.
    Ov2Bytes& Deleted(std::string_view body)
    {
        Byte(1);
        m_bytes.append(body);
        return *this;
    }
    Ov2Bytes& Byte(int value)
    {
        m_bytes += static_cast<char>(value);
        return *this;
    }
    Ov2Bytes& Int(std::int32_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes += static_cast<char>((bits >> shift) & 0xFF);
        return *this;
    }
    Ov2Bytes& Raw(std::string_view bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace rq::test
