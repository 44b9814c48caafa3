// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rq::test {

// A character device node of the test's own, at path: /dev/null is 1,3 and /dev/full 1,7. Only
// root may make one; false otherwise (the test then skips), so that no test ever writes to the
// system's own device nodes.
inline bool MakePrivateDevice(const std::string& path, unsigned major, unsigned minor)
{
    if (::geteuid() != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return false;
    // A folder on a file system mounted nodev holds the node but opens none.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(path.c_str());
        return false;
    }
    ::close(fd);
    return true;
}

inline bool MakePrivateNull(const std::string& path)
{
    return MakePrivateDevice(path, 1, 3);
}

inline bool MakePrivateFull(const std::string& path)
{
    return MakePrivateDevice(path, 1, 7);
}

} // namespace rq::test
