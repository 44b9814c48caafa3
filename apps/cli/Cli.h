#pragma once

#include "platform/IUserSettingsStore.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace rq::cli {

// The program's standard streams, and whether standard error is a terminal (progress is shown
// only there).
struct CliStreams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

// radarquill-cli [OPTION...] COMMAND [ARGUMENT...]; see CliHelpText for the options.
// `arguments` excludes the program name. `defaultProgramFolder` is the executable's folder.
// Returns the exit status.
int RunCli(const std::vector<std::string>& arguments, const std::string& defaultProgramFolder,
           IUserSettingsStore& store, const CliStreams& streams);
// The same with nothing on standard input and standard error not a terminal.
int RunCli(const std::vector<std::string>& arguments, const std::string& defaultProgramFolder,
           IUserSettingsStore& store, std::ostream& out, std::ostream& err);

} // namespace rq::cli
