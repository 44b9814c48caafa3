// SPDX-License-Identifier: GPL-3.0-or-later
// add --osm-area: the one command that talks to a server. Qt Network wants an event loop, so
// this command alone gets a QCoreApplication (the others run without one).
#include "CliAddOsm.h"

#include "InterruptGuard.h"
#include "TerminalProgress.h"

#include "platform/qt/OverpassFetcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace rq::cli {

OverpassFetchResult FetchOverpassArea(const OverpassArea& area, const QString& endpoint,
                                      const std::string& cacheFolder, std::ostream& err,
                                      bool showProgress)
{
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "radarquill-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    OverpassFetchResult result;
    {
        OverpassFetcher fetcher;
        QEventLoop loop;
        TerminalProgress progress(err, showProgress);
        InterruptGuard interrupt;
        QObject::connect(&fetcher, &OverpassFetcher::Finished, &loop, &QEventLoop::quit);
        QObject::connect(&fetcher, &OverpassFetcher::Progress, &loop, [&progress](qint64 bytes) {
            progress.Show("overpass: " + std::to_string(bytes) + " bytes received");
        });
        // Ctrl-C aborts the request: the signal handler only sets a flag, looked at here.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (interrupt.Requested())
                fetcher.Cancel();
        });
        poll.start(100);
        OverpassFetchRequest request;
        request.endpoint = endpoint;
        request.query = OverpassQueryText(area);
        request.cacheFolder = cacheFolder;
        fetcher.Start(request);
        loop.exec();
        progress.Clear();
        result = fetcher.Result();
    }
    return result;
}

} // namespace rq::cli
