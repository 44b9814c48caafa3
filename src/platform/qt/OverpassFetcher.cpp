// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/OverpassFetcher.h"

#include "core/Version.h"
#include "platform/IUserSettingsStore.h"
#include "platform/SafeFile.h"

#include <QByteArray>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <string_view>

#include <sys/stat.h>

namespace rq {

namespace {

// Fetches an Overpass answer over HTTP into a cache file, or reuses a fresh file from an earlier
// run. Start checks the endpoint and the folder, then either queues a result or posts the query.
// While the reply comes in, OnReadyRead streams it to a replacing file, and the idle timer, Cancel
// and the size limit can abort it. These aborts set a flag first, and OnFinished reads the flags
// to pick the outcome. Each outcome passes through Finish, which drops an uncommitted file, fills
// m_result and emits Finished. One run at a time owns this shared state.
constexpr std::string_view kRemarkOpen = "<remark>";
constexpr std::string_view kRemarkClose = "</remark>";
// Enough of a remark to say what went wrong.
constexpr std::size_t kMostRemarkBytes = 300;

// Uses lstat, which looks at the link itself; stat would follow it and never report one. Also
// false when nothing is at the path.
bool IsLink(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The folder exists as a folder of its own: neither it nor the one that holds it a link.
bool PrepareFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    // For "/a/b/c" the parent is "/a/b". For "/a" it is empty, so the link test on it is skipped.
    const std::string parent = folder.substr(0, folder.find_last_of('/'));
    if (IsLink(folder) || (!parent.empty() && IsLink(parent)))
        return false;
    // mkpath creates missing parents too and succeeds when the folder is already there.
    if (!QDir().mkpath(QString::fromLocal8Bit(folder.c_str())))
        return false;
    struct stat info
    {
    };
    // Looked at again after mkpath, without following links, so that what stands there now is
    // itself a folder.
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A fresh answer at path: an ordinary file (not a link), written less than a day ago.
bool IsFreshAnswer(const std::string& path)
{
    struct stat info
    {
    };
    // An empty file does not count as fresh, so an empty answer kept by OnFinished is asked for
    // again next time.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    const auto written = std::chrono::system_clock::from_time_t(info.st_mtime);
    return IsOverpassCacheFresh(written, std::chrono::system_clock::now());
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

QString OverpassEndpoint(const IUserSettingsStore& store)
{
    const std::optional<std::string> chosen = store.Read(kSettingOverpassEndpoint);
    // An empty setting counts as none. The chosen text is not checked here; Start does that
    // through IsUsableEndpoint.
    if (!chosen || chosen->empty())
        return QString::fromLatin1(kDefaultOverpassEndpoint);
    return QString::fromStdString(*chosen);
}

OverpassFetcher::OverpassFetcher(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    // Fires after a silence of idleTimeoutMs, not after a total time, since OnReadyRead restarts
    // it. The flag is set before the abort because abort emits finished, and OnFinished then reads
    // it.
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (m_reply == nullptr)
            return;
        m_timedOut = true;
        m_reply->abort();
    });
}

OverpassFetcher::~OverpassFetcher()
{
    if (m_reply != nullptr) {
        // Disconnected before the abort; otherwise its finished signal would run OnFinished and
        // emit Finished from an object being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QString OverpassFetcher::UserAgent()
{
    return QStringLiteral("Radarquill/") + QString::fromLatin1(kVersionText);
}

std::string OverpassFetcher::DefaultCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The empty path is refused by PrepareFolder, so a fetch with it ends as Failed.
    if (base.isEmpty())
        return {};
    return (base + QStringLiteral("/Radarquill/overpass")).toLocal8Bit().toStdString();
}

bool OverpassFetcher::IsUsableEndpoint(const QString& endpoint)
{
    const QUrl url(endpoint, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

bool OverpassFetcher::Start(const OverpassFetchRequest& request)
{
    // False means that a run is still under way and this request was ignored. In the other cases
    // Start returns true, even for a bad endpoint or folder, and the outcome comes with Finished.
    if (m_running)
        return false;
    m_running = true;
    m_request = request;
    m_result = {};
    m_tail.clear();
    m_remark.clear();
    m_cancelled = m_timedOut = m_tooLarge = m_writeFailed = false;

    const auto finishLater = [this](OverpassFetchResult::Status status, std::string error) {
        // Finished always comes from the event loop, after Start has returned.
        QTimer::singleShot(0, this, [this, status, error = std::move(error)]() mutable {
            Finish(status, std::move(error));
        });
    };
    if (!IsUsableEndpoint(request.endpoint)) {
        finishLater(OverpassFetchResult::Status::Failed, "the Overpass endpoint '" +
                                                             request.endpoint.toStdString() +
                                                             "' is no http or https address");
        return true;
    }
    if (!PrepareFolder(request.cacheFolder)) {
        finishLater(OverpassFetchResult::Status::Failed,
                    "the cache folder '" + request.cacheFolder + "' cannot be used");
        return true;
    }
    const std::string endpoint = request.endpoint.toStdString();
    // The name is made from endpoint and query, so the same question to the same server finds its
    // earlier answer.
    m_target = request.cacheFolder + "/" + OverpassCacheFileName(endpoint, request.query);
    if (IsFreshAnswer(m_target)) {
        m_result.path = m_target;
        m_result.fromCache = true;
        finishLater(OverpassFetchResult::Status::Answer, {});
        return true;
    }

    QNetworkRequest ask{QUrl(request.endpoint)};
    ask.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    ask.setHeader(QNetworkRequest::ContentTypeHeader,
                  QStringLiteral("application/x-www-form-urlencoded"));
    // Qt's own cache is passed over; IsFreshAnswer alone decides about reuse.
    ask.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const std::string body = OverpassRequestBody(request.query);
    // QByteArray copies the bytes, so the local body may go out of scope while the request is
    // still being sent.
    m_reply = m_manager->post(ask, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    connect(m_reply, &QNetworkReply::readyRead, this, &OverpassFetcher::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &OverpassFetcher::OnFinished);
    m_idle->start(request.idleTimeoutMs);
    return true;
}

void OverpassFetcher::Cancel()
{
    if (m_reply == nullptr)
        return;
    // Set before the abort, which can run OnFinished and emit Finished before Cancel returns.
    m_cancelled = true;
    m_reply->abort();
}

void OverpassFetcher::CheckRemark(const char* data, std::size_t size)
{
    // A remark that is not empty means the opening tag was found; from then on chunks are only
    // added, up to kMostRemarkBytes in all.
    if (!m_remark.empty()) {
        if (m_remark.size() < kMostRemarkBytes)
            m_remark.append(data, std::min(size, kMostRemarkBytes - m_remark.size()));
        return;
    }
    // A remark may stand across two chunks: look at the end of the last one as well.
    std::string window = m_tail;
    window.append(data, size);
    const std::size_t at = window.find(kRemarkOpen);
    if (at != std::string::npos) {
        // When the tag ends the chunk, nothing follows it yet. The single space keeps m_remark
        // from being empty, so the next chunk is taken as its text; Trimmed removes it later.
        m_remark = window.substr(at + kRemarkOpen.size(), kMostRemarkBytes);
        if (m_remark.empty())
            m_remark.assign(1, ' '); // not a literal: GCC 12 warns falsely (-Wrestrict) of it
        return;
    }
    // One byte less than the tag, here 7, is the most of it that can stand at the end without
    // being whole. With "<rem" in one chunk and "ark>" in the next, the window joins them. The
    // tail is cut from the window, not the chunk, so a tag spread over several tiny chunks is
    // found too.
    const std::size_t keep = kRemarkOpen.size() - 1;
    m_tail = window.size() > keep ? window.substr(window.size() - keep) : window;
}

void OverpassFetcher::OnReadyRead()
{
    if (m_reply == nullptr)
        return;
    m_idle->start(m_request.idleTimeoutMs);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // Busy or failed: the body is the server's page, not an answer.
        m_reply->readAll();
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A declared length over the limit ends the run before anything is written. The count below
    // covers answers that declare none; exactly mostBytes is still allowed.
    if (length.isValid() && length.toULongLong() > m_request.mostBytes) {
        m_tooLarge = true;
        m_reply->abort();
        // Nothing may touch the run's state after an abort: OnFinished may have ended it, and a
        // slot on Finished may have started another.
        return;
    }
    const QByteArray bytes = m_reply->readAll();
    m_result.bytes += static_cast<std::uint64_t>(bytes.size());
    if (m_result.bytes > m_request.mostBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    // Created with the first bytes of a 200 answer, so a refused request leaves no file to clean
    // up. The target keeps its old content until Commit.
    if (!m_file) {
        m_file = std::make_unique<SafeFile>();
        if (const rq::Status created = m_file->CreateReplacing(m_target); !created) {
            m_writeFailed = true;
            m_writeReason = created.Error().detail;
        }
    }
    if (!m_writeFailed &&
        !m_file->Write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        m_writeFailed = true;
        m_writeReason = m_file->WriteFailure().detail;
    }
    if (m_writeFailed) {
        m_reply->abort();
        return;
    }
    CheckRemark(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    emit Progress(static_cast<qint64>(m_result.bytes));
}

void OverpassFetcher::OnFinished()
{
    m_idle->stop();
    QNetworkReply* reply = m_reply;
    // Cleared first, so that Cancel, the idle timer and a late readyRead find no reply. The reply
    // is still emitting its signal, hence deleteLater and not delete.
    m_reply = nullptr;
    reply->deleteLater();
    disconnect(reply, nullptr, this, nullptr);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_result.httpStatus = status;
    using Status = OverpassFetchResult::Status;
    // The flags come before the status and error tests: an aborted reply also carries an error and
    // may have status 200, so it would otherwise be reported as cut short.
    if (m_cancelled)
        return Finish(Status::Cancelled, "the request was cancelled");
    if (m_tooLarge)
        return Finish(Status::TooLarge, "the Overpass answer is larger than " +
                                            std::to_string(m_request.mostBytes / (1024 * 1024)) +
                                            " MB; ask for a smaller area");
    if (m_timedOut)
        return Finish(Status::TimedOut, "the Overpass server sent nothing for " +
                                            std::to_string((m_request.idleTimeoutMs + 999) / 1000) +
                                            " s; try again later");
    if (m_writeFailed)
        return Finish(Status::Failed, "the answer cannot be kept in " + m_request.cacheFolder +
                                          ": " +
                                          (m_file ? m_writeReason : std::string("not written")));
    // Status 0 means that no HTTP response came, as with a refused connection; then Qt's error
    // text gives the reason.
    if (status != 200) {
        const std::string reason =
            status > 0 ? reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                             .toString()
                             .toStdString()
                       : reply->errorString().toStdString();
        return Finish(OverpassReplyKindOf(status) == OverpassReplyKind::Busy ? Status::Busy
                                                                             : Status::Failed,
                      OverpassFailureText(status, reason));
    }
    // The connection broke after a 200 status. Without this test a partial answer would be
    // committed and reused as fresh.
    if (reply->error() != QNetworkReply::NoError)
        return Finish(Status::Failed,
                      "the Overpass answer was cut short: " + reply->errorString().toStdString());
    // A server can report a failure inside a 200 answer. Without a closing tag, find gives npos
    // and the whole kept text is used; a remark without "error" does not stop the answer.
    if (!m_remark.empty()) {
        const std::size_t end = m_remark.find(kRemarkClose);
        const std::string remark = Trimmed(m_remark.substr(0, end));
        if (remark.find("error") != std::string::npos)
            return Finish(Status::Failed, "the Overpass server gave up: " + remark);
    }
    if (!m_file) {
        // An empty answer is still an answer: no cameras.
        m_file = std::make_unique<SafeFile>();
        if (const rq::Status created = m_file->CreateReplacing(m_target); !created)
            return Finish(Status::Failed, "the answer cannot be kept in " + m_request.cacheFolder +
                                              ": " + created.Error().detail);
    }
    // Commit puts the file in place, so it comes after every test that could refuse the answer.
    if (const rq::Status committed = m_file->Commit(); !committed)
        return Finish(Status::Failed, "the answer cannot be kept in " + m_request.cacheFolder +
                                          ": " + committed.Error().detail);
    m_result.path = m_target;
    Finish(Status::Answer, {});
}

void OverpassFetcher::Finish(OverpassFetchResult::Status status, std::string error)
{
    if (m_file) {
        // An answer is already committed, or came from the cache with no file open; for other
        // outcomes the partial file is dropped and the target stays as it was.
        if (status != OverpassFetchResult::Status::Answer)
            m_file->Abandon();
        m_file.reset();
    }
    m_result.status = status;
    m_result.failure.reset();
    if (status != OverpassFetchResult::Status::Answer) {
        const FailureKind kind = status == OverpassFetchResult::Status::Busy ? FailureKind::Busy
                                 : status == OverpassFetchResult::Status::Cancelled
                                     ? FailureKind::Stopped
                                     : FailureKind::NotRead;
        m_result.failure = Failure{kind, m_request.endpoint.toStdString(), std::move(error)};
    }
    // Cleared before the signal, so that a slot on Finished may call Start again at once. The emit
    // stays last, as such a call resets m_result.
    m_running = false;
    emit Finished();
}

} // namespace rq
