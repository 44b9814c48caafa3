// Radarquill: starts the main window, once per user.
#include "core/AppState.h"
#include "platform/FileServices.h"
#include "platform/InterruptSignals.h"
#include "platform/qt/QtInterruptQuit.h"
#include "platform/qt/QtUserSettingsStore.h"
#include "platform/qt/SingleInstance.h"
#include "ui/common/Dialogs.h"
#include "ui/main/frmMain.h"

#include <QApplication>

namespace {

int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Radarquill"));

    // A second start only brings the running window forward: it creates no window and does
    // not touch the settings store.
    rq::SingleInstance instance(rq::SingleInstance::PerUserName(QStringLiteral("Radarquill")));
    if (!instance.Claim())
        return 0;

    rq::QtUserSettingsStore store;
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = rq::ExecutableFolder();

    rq::frmMain window(state, store, dialogs);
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
