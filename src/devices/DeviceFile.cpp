// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceFile.h"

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
    if (!m_failed && !m_buffer.empty()) {
        m_writer.Write(m_buffer);
        m_failed = m_writer.Failed();
    }
    m_buffer.clear();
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
