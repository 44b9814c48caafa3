// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/FileServices.h"
#include "platform/FreedesktopTrash.h"
#include "platform/InterruptSignals.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/QtUserSettingsStore.h"

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    rq::QtUserSettingsStore store;
    rq::FreedesktopTrash trash;
    const bool errIsTerminal = isatty(STDERR_FILENO) == 1;
    const rq::cli::CliStreams streams{std::cin,      std::cout, std::cerr,
                                      errIsTerminal, &trash,    STDIN_FILENO};
    const int status = rq::cli::RunCli(
        arguments, {rq::ExecutableFolder(), rq::ReadUserEnvironment()}, store, streams);
    // Interrupted by a signal, its files complete or as they were: end as that signal ends a
    // program (130 for Ctrl-C), so that a calling shell or script stops too.
    rq::InterruptSignals::EndIfCaught();
    return status;
}
