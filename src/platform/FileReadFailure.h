// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace rq {

// A file that is there but cannot be read as what it should be: its path and why, in words
// that follow the name ("it is a folder", "Permission denied").
struct FileReadFailure
{
    std::string path;
    std::string reason;
};

} // namespace rq
