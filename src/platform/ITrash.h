// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <string>

namespace rq {

// The desktop's trash, where files the program removes on the user's behalf can be found
// again. The real one is FreedesktopTrash; a test may count or refuse.
class ITrash
{
public:
    virtual ~ITrash() = default;
    // Ok: in the trash, with its info file, and gone from its folder. Otherwise the file is
    // where it was, the failure's subject is its path and its detail a few words why ("a
    // link", "no space left on device"):
    // - NotTaken: the trash does not take it (a link or another file that is not an ordinary
    //   one, or a file on a volume with no trash of its own and another volume than the home
    //   trash); deleting it instead is what the program promises for these.
    // - NotMoved: the trash could be had but the move failed (no space for the info file, no
    //   permission, no home folder to hold the trash): the file must stay where it is.
    virtual Status MoveToTrash(const std::string& path) = 0;
};

} // namespace rq
