// Radarquill: starts the main window, once per user.
#include "core/AppState.h"
#include "platform/FileServices.h"
#include "platform/qt/QtTrash.h"
#include "platform/qt/QtUserSettingsStore.h"
#include "platform/qt/SingleInstance.h"
#include "ui/common/Dialogs.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Radarquill"));

    // A second start in the same program folder only brings the running window forward: it
    // creates no window and does not touch the settings store.
    const std::string programFolder = rq::ExecutableFolder();
    rq::SingleInstance instance(rq::SingleInstance::SocketPathFor(
        QFile::decodeName(QByteArray::fromStdString(programFolder))));
    if (!instance.Claim())
        return 0;

    rq::QtUserSettingsStore store;
    rq::QtDialogs dialogs;
    rq::AppState state;
    state.programFolder = programFolder;

    rq::QtTrash trash;
    rq::frmMain window(state, store, dialogs);
    window.SetTrash(&trash);
    QObject::connect(&instance, &rq::SingleInstance::ActivationRequested, &window,
                     &rq::frmMain::RestoreAndRaise);
    window.show();
    return app.exec();
}
