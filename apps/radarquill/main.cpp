// SPDX-License-Identifier: GPL-3.0-or-later
// Radarquill: starts the main window, once per user.
#include "core/AppState.h"
#include "core/Version.h"
#include "platform/FileServices.h"
#include "platform/FreedesktopTrash.h"
#include "platform/InterruptSignals.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/QtInterruptQuit.h"
#include "platform/qt/QtUserSettingsStore.h"
#include "platform/qt/SingleInstance.h"
#include "ui/common/Dialogs.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStringList>

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: radarquill [--program-folder DIR] [Qt options]\n"
    "\n"
    "Opens the Radarquill main window; a second start brings the open window to the front.\n"
    "\n"
    "options:\n"
    "  --program-folder DIR  the program folder (default: the folder of this program when it\n"
    "                        holds Settings.ini, else ~/.local/share/Radarquill)\n"
    "  --help, --version\n";

struct WindowArguments
{
    std::optional<std::string> programFolder;
    std::string error; // a usage error, empty when the words are understood
};

// The words Qt has left over: only --program-folder is the program's own.
WindowArguments ParseArguments(const QStringList& words)
{
    WindowArguments arguments;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == QLatin1String("--program-folder")) {
            if (i + 1 >= words.size()) {
                arguments.error = "--program-folder needs a value";
                return arguments;
            }
            arguments.programFolder = words[++i].toLocal8Bit().toStdString();
        } else if (word.startsWith(QLatin1String("--program-folder="))) {
            arguments.programFolder = word.mid(17).toLocal8Bit().toStdString();
        } else {
            arguments.error = "unknown option " + word.toLocal8Bit().toStdString();
            return arguments;
        }
    }
    return arguments;
}

int RunProgram(int argc, char** argv)
{
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "radarquill " << rq::kVersionText << "\n";
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Radarquill"));
    QApplication::setApplicationVersion(QString::fromLatin1(rq::kVersionText));
    // Every window carries the icon, and the desktop finds the program's entry by this name.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/org.radarquill.Radarquill.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.radarquill.Radarquill"));

    const WindowArguments arguments = ParseArguments(QCoreApplication::arguments());
    if (!arguments.error.empty()) {
        std::cerr << "radarquill: " << arguments.error << "\n" << kUsage;
        return 2;
    }
    const rq::Result<rq::ProgramFolder> found = rq::FindProgramFolder(
        arguments.programFolder, rq::ExecutableFolder(), rq::ReadUserEnvironment());
    if (!found) {
        const std::string message = found.Message();
        std::cerr << "radarquill: " << message << "\n";
        rq::QtDialogs().ShowExclamation(nullptr, QStringLiteral("Radarquill"),
                                        QStringLiteral("Radarquill cannot start: ") +
                                            QString::fromLocal8Bit(message) + QStringLiteral("."));
        return 1;
    }
    const rq::ProgramFolder& folder = *found;

    // A second start in the same program folder only brings the running window forward: it
    // creates no window and does not touch the settings store.
    rq::SingleInstance instance(rq::SingleInstance::SocketPathFor(
        QFile::decodeName(QByteArray::fromStdString(folder.folder))));
    if (!instance.Claim())
        return 0;

    rq::QtUserSettingsStore store;
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = folder.folder;

    rq::FreedesktopTrash trash;
    rq::frmMain window(state, store, dialogs);
    window.SetTrash(&trash);
    QObject::connect(&instance, &rq::SingleInstance::ActivationRequested, &window,
                     &rq::frmMain::RestoreAndRaise);
    // A stop signal ends a pass under way as a failure would, then the program.
    rq::QtInterruptQuit interruptQuit;
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const int status = RunProgram(argc, argv);
    // Once the windows and the settings store are gone: the status the signal gives.
    rq::InterruptSignals::EndIfCaught();
    return status;
}
