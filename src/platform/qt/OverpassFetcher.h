// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"
#include "sources/OverpassQuery.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace rq {

class IUserSettingsStore;
class SafeFile;

// The Overpass endpoint of the per-user setting, the public one when none is set.
QString OverpassEndpoint(const IUserSettingsStore& store);

// One Overpass request: where to, what, where the answer is kept, and its limits.
struct OverpassFetchRequest
{
    QString endpoint = QString::fromLatin1(kDefaultOverpassEndpoint);
    std::string query; // OverpassQueryText
    // The cache folder (created, never through a link); the answer is written there as
    // OverpassCacheFileName and read from there while fresh.
    std::string cacheFolder;
    std::uint64_t mostBytes = kMostOverpassReplyBytes;
    // Given up when nothing arrives for this long: the query's own limit is 120 s.
    int idleTimeoutMs = 180000;
};

struct OverpassFetchResult
{
    enum class Status { Answer, Busy, Failed, TooLarge, TimedOut, Cancelled };
    Status status = Status::Failed;
    // The answer (OSM XML) in the cache folder, when status is Answer.
    std::string path;
    bool fromCache = false;
    int httpStatus = 0;
    std::uint64_t bytes = 0;
    // When status is not Answer: said of the endpoint, Busy, Stopped (Cancelled) or NotRead
    // (Failed, TooLarge, TimedOut), its detail one line for the user, in English.
    std::optional<Failure> failure;

    // The failure's line, empty for an answer.
    std::string Reason() const { return failure ? failure->detail : std::string(); }
};

// Asks an Overpass endpoint without ever waiting for it: Start returns at once, Progress
// follows the bytes received and Finished comes once, on the thread the fetcher lives on,
// through the reply's own signals. One request at a time. A fresh answer in the cache
// folder is taken without asking anything. The answer goes straight into the cache file
// through SafeFile as it arrives and is put in place only when complete and good: a busy
// server (429, 504), another HTTP status, a reply over mostBytes, no byte for idleTimeoutMs,
// an error remark of Overpass in the answer, no network or Cancel leave no file.
class OverpassFetcher : public QObject
{
    Q_OBJECT

public:
    explicit OverpassFetcher(QObject* parent = nullptr);
    ~OverpassFetcher() override;

    // False (and nothing started) while a request is under way.
    bool Start(const OverpassFetchRequest& request);
    // Aborts the request under way; Finished follows with Cancelled (Qt may emit it before
    // Cancel returns).
    void Cancel();
    bool Running() const { return m_running; }
    const OverpassFetchResult& Result() const { return m_result; }

    // "Radarquill/<version>", sent with every request.
    static QString UserAgent();
    // The user's cache folder for answers ($XDG_CACHE_HOME/Radarquill/overpass); empty when
    // there is none.
    static std::string DefaultCacheFolder();
    // Whether the endpoint is an http or https address (nothing else is ever asked).
    static bool IsUsableEndpoint(const QString& endpoint);

signals:
    void Progress(qint64 bytesReceived);
    void Finished();

private:
    void OnReadyRead();
    void OnFinished();
    void Finish(OverpassFetchResult::Status status, std::string error);
    void CheckRemark(const char* data, std::size_t size);

    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_idle = nullptr;
    std::unique_ptr<SafeFile> m_file;
    OverpassFetchRequest m_request;
    OverpassFetchResult m_result;
    std::string m_target;
    std::string m_tail;   // the last bytes seen, for a remark across two chunks
    std::string m_remark; // Overpass's error remark, once one was seen
    bool m_running = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    std::string m_writeReason; // why the answer could not be kept
};

} // namespace rq
