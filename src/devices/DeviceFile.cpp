// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceFile.h"

#include <string_view>

#include <sys/stat.h>

namespace rq {

bool IsWritableTargetKind(const std::string& path)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0)
        return true;
    if (S_ISLNK(info.st_mode))
        return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
    return S_ISREG(info.st_mode);
}

bool DeviceFile::Create(const std::string& target)
{
    m_target = target;
    m_buffer.clear();
    m_failed = false;
    if (!IsWritableTargetKind(target) || !m_writer.Create(target)) {
        m_failed = true;
        return false;
    }
    m_buffer.reserve(kFlushAt + 4096);
    return true;
}

bool DeviceFile::Flush()
{
    Pass(m_buffer);
    m_buffer.clear();
    return !m_failed;
}

bool DeviceFile::Pass(std::string_view bytes)
{
    // In pieces of the writer's own size: a large piece (an OV2 tree of many points) would
    // otherwise make the writer's two buffers as large.
    for (std::size_t at = 0; !m_failed && at < bytes.size(); at += TextWriter::kBufferSize) {
        m_writer.Write(bytes.substr(at, TextWriter::kBufferSize));
        m_failed = m_writer.Failed();
    }
    return !m_failed;
}

bool DeviceFile::Complete()
{
    if (!Flush() || !m_writer.Complete())
        m_failed = true;
    return !m_failed;
}

bool DeviceFile::Commit()
{
    if (!Flush() || !m_writer.Close()) {
        m_failed = true;
        m_writer.Abandon();
        return false;
    }
    return true;
}

void DeviceFile::Abandon()
{
    m_buffer.clear();
    m_writer.Abandon();
}

} // namespace rq
