#include "Cli.h"

#include "platform/FileServices.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/QtUserSettingsStore.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    rq::QtUserSettingsStore store;
    const rq::cli::CliStreams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    const int status = rq::cli::RunCli(
        arguments, {rq::ExecutableFolder(), rq::ReadUserEnvironment()}, store, streams);
    if (status == 130) {
        // Interrupted, its files complete: end as Ctrl-C ends a program, so that a calling
        // shell or script stops too.
        std::cout.flush();
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return status;
}
