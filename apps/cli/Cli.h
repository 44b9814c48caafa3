#pragma once

#include "platform/IUserSettingsStore.h"
#include "platform/ProgramFolder.h"

#include <optional>

#include <iosfwd>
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

// radarquill-cli [--program-folder DIR] [--demo | --normal] [--language NAME] COMMAND ...
// `arguments` excludes the program name.
int RunCli(const std::vector<std::string>& arguments, const DefaultProgramFolder& defaultFolder,
           IUserSettingsStore& store, std::ostream& out, std::ostream& err);

} // namespace rq::cli
