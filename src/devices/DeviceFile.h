// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TextFile.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace rq {

// A file of a device export on its way to its target: bytes gathered in a buffer and written
// through SafeFile into a temporary file beside the target, which Commit puts in place. The
// writes go to a thread of their own (TextWriter's background writes) while the next bytes
// are made. An export of several files completes them all first and commits them only when
// every one is complete, so that a failure leaves every target as it was.
class DeviceFile
{
public:
    static constexpr std::size_t kFlushAt = 256u * 1024u;

    // False for a target that is a folder, a device or a pipe (which this export never writes
    // into), or when the temporary file cannot be made.
    bool Create(const std::string& target);
    const std::string& Target() const { return m_target; }

    // Append to Buffer(), then Written() hands full buffers on; false once a write failed.
    std::string& Buffer() { return m_buffer; }
    bool Written() { return m_buffer.size() < kFlushAt ? !m_failed : Flush(); }
    // Bytes that would fill the buffer go on to the writer as they are, after what it holds.
    bool Write(std::string_view bytes)
    {
        if (m_buffer.size() + bytes.size() < kFlushAt) {
            m_buffer.append(bytes);
            return !m_failed;
        }
        return Flush() && Pass(bytes);
    }
    // Hands the buffer on to be written.
    bool Flush();
    // Every byte so far written to the file, which is not put in place yet.
    bool Complete();
    bool Failed() const { return m_failed; }

    // Flushes and puts the file in place; false leaves the target as it was.
    bool Commit();
    void Abandon();

private:
    bool Pass(std::string_view bytes);

    TextWriter m_writer{TextWriter::Writes::Background};
    std::string m_target;
    std::string m_buffer;
    bool m_failed = false;
};

// True when the path names nothing yet or an ordinary file (also through a link, which the
// export replaces rather than follows).
bool IsWritableTargetKind(const std::string& path);

} // namespace rq
