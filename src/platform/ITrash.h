// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace rq {

// What became of a file offered to the trash.
enum class TrashOutcome {
    // In the trash, with its info file; gone from its folder.
    Moved,
    // The trash does not take it: a link or another file that is not an ordinary one, or a
    // file on a volume with no trash of its own and another volume than the home trash. The
    // file is where it was; deleting it instead is what the program promises for these.
    NotTaken,
    // The trash could be had but the move failed (no space for the info file, no permission,
    // no home folder to hold the trash): the file is where it was and must stay there.
    Failed,
};

struct TrashResult
{
    TrashOutcome outcome = TrashOutcome::Failed;
    // Why it was not moved, in a few words ("a link", "no space left on device").
    std::string reason;
};

// The desktop's trash, where files the program removes on the user's behalf can be found
// again. The real one is FreedesktopTrash; a test may count or refuse.
class ITrash
{
public:
    virtual ~ITrash() = default;
    virtual TrashResult MoveToTrash(const std::string& path) = 0;
};

} // namespace rq
