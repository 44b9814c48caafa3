#include "Cli.h"

#include "platform/FileServices.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/QtUserSettingsStore.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    rq::QtUserSettingsStore store;
    return rq::cli::RunCli(arguments, {rq::ExecutableFolder(), rq::ReadUserEnvironment()}, store,
                           std::cout, std::cerr);
}
