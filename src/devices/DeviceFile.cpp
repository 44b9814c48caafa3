// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceFile.h"

#include <fcntl.h>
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
    m_written = 0;
    if (!IsWritableTargetKind(target) || !m_file.CreateReplacing(target)) {
        m_failed = true;
        return false;
    }
    m_buffer.reserve(kFlushAt + 4096);
    return true;
}

bool DeviceFile::Flush()
{
    if (!m_failed && !m_buffer.empty()) {
        if (m_file.Write(m_buffer.data(), m_buffer.size())) {
            // The disk gets the bytes while the next ones are made, so that the sync before
            // the commit finds little left to do (a GPX file of a large collection runs to
            // hundreds of megabytes).
#if defined(__linux__)
            ::sync_file_range(m_file.Descriptor(), static_cast<off64_t>(m_written),
                              static_cast<off64_t>(m_buffer.size()), SYNC_FILE_RANGE_WRITE);
#endif
            m_written += m_buffer.size();
        } else {
            m_failed = true;
        }
    }
    m_buffer.clear();
    return !m_failed;
}

bool DeviceFile::Commit()
{
    if (!Flush() || !m_file.Commit()) {
        m_failed = true;
        m_file.Abandon();
        return false;
    }
    return true;
}

void DeviceFile::Abandon()
{
    m_buffer.clear();
    m_file.Abandon();
}

} // namespace rq
