// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ITrash.h"
#include "platform/IUserSettingsStore.h"
#include "platform/ProgramFolder.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace rq::cli {

// Where the program folder is when --program-folder is not given. The program passes its
// executable's folder with the user's environment (portable or installed, FindProgramFolder);
// a folder given alone is taken as it is.
struct DefaultProgramFolder
{
    DefaultProgramFolder(std::string folder) : executableFolder(std::move(folder)) {}
    DefaultProgramFolder(const char* folder) : executableFolder(folder) {}
    DefaultProgramFolder(std::string executable, UserEnvironment user)
        : executableFolder(std::move(executable)), environment(std::move(user))
    {
    }
    std::string executableFolder;
    std::optional<UserEnvironment> environment;
};

// The program's standard streams, and whether standard error is a terminal (progress is shown
// only there).
struct CliStreams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    // Where an import puts the camera files it removes from asc/; without one they are deleted.
    ITrash* trash = nullptr;
    // The descriptor behind `in` when it is the process's standard input: read from it
    // directly, a stop signal ends the wait for input that does not come (a terminal, a stuck
    // pipe). -1 for a stream of bytes in memory.
    int inDescriptor = -1;
};

// radarquill-cli [OPTION...] COMMAND [ARGUMENT...]; see CliHelpText for the options.
// `arguments` excludes the program name.
// Returns the exit status. The store is only read: the batch command never changes settings.
int RunCli(const std::vector<std::string>& arguments, const DefaultProgramFolder& defaultFolder,
           const IUserSettingsStore& store, const CliStreams& streams);
// The same with nothing on standard input and standard error not a terminal.
int RunCli(const std::vector<std::string>& arguments, const DefaultProgramFolder& defaultFolder,
           const IUserSettingsStore& store, std::ostream& out, std::ostream& err);

} // namespace rq::cli
