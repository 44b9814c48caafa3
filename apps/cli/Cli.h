#pragma once

#include "platform/ITrash.h"
#include "platform/IUserSettingsStore.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace rq::cli {

// radarquill-cli [--program-folder DIR] [--demo | --normal] [--language NAME] COMMAND ...
// `arguments` excludes the program name. `defaultProgramFolder` is the executable's folder.
int RunCli(const std::vector<std::string>& arguments, const std::string& defaultProgramFolder,
           IUserSettingsStore& store, std::ostream& out, std::ostream& err,
           ITrash* trash = nullptr);

} // namespace rq::cli
