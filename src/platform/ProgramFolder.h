// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <optional>
#include <string>

namespace rq {

// The two variables that place an installed program's folder; an empty text stands for a
// variable that is not set. Tests pass their own, so they never reach the real user's folders.
struct UserEnvironment
{
    std::string xdgDataHome;
    std::string home;
};

// The running process's XDG_DATA_HOME and HOME.
UserEnvironment ReadUserEnvironment();

struct ProgramFolder
{
    std::string folder;     // without trailing "/"
    bool installed = false; // the per-user folder, seeded from the shipped tree
};

// Decides the program folder, before anything else reads a file of it:
// 1. `chosen` (the --program-folder option), used as it is: it must exist;
// 2. portable: `executableFolder` when it holds Settings.ini (letter case ignored);
// 3. installed: the shipped tree is `executableFolder`/../share/radarquill, the program folder
//    $XDG_DATA_HOME/Radarquill (~/.local/share/Radarquill when unset or not absolute). It is
//    created when missing, and every file and folder of the shipped tree that it lacks is
//    copied in; nothing there is ever overwritten, so a user's changes survive updates.
// The folder found must be readable and writable. A failure is said of "the program folder"
// (Missing, NotPlaced, NotCreated, NotCopied, NotRead, NotWritten), the folder its subject.
Result<ProgramFolder> FindProgramFolder(const std::optional<std::string>& chosen,
                                        const std::string& executableFolder,
                                        const UserEnvironment& environment);

// Copies what `target` lacks of the tree `shipped` (names compared ignoring letter case),
// leaving every existing file alone; each file appears whole or not at all. A failure names
// the file and the reason.
Status SeedProgramFolder(const std::string& shipped, const std::string& target);

} // namespace rq
