#include "Cli.h"

#include "platform/FileServices.h"
#include "platform/qt/QtTrash.h"
#include "platform/qt/QtUserSettingsStore.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    rq::QtUserSettingsStore store;
    rq::QtTrash trash;
    return rq::cli::RunCli(arguments, rq::ExecutableFolder(), store, std::cout, std::cerr, &trash);
}
