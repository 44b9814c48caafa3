// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace rq {

// The desktop's trash, where files the program removes on the user's behalf can be found
// again. The real one is QtTrash (the freedesktop.org trash); a test may count or refuse.
class ITrash
{
public:
    virtual ~ITrash() = default;
    // True when the file is now in the trash and gone from its folder; false when the trash
    // refused it, and the file is where it was.
    virtual bool MoveToTrash(const std::string& path) = 0;
};

} // namespace rq
