// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/TileFetcher.h"

#include "core/Version.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace rq {

namespace {
// Decoded tiles kept for drawing: a large window at one zoom and the levels around it.
constexpr int kImagesInMemory = 384;
// Set on a reply cut off for its size: refused, not a server that did not answer.
constexpr char kTooLarge[] = "rqTooLarge";

// The tile's picture, or a null image when the bytes are too many, not a picture, or one
// larger than a tile may be (checked from its header, before anything is decoded).
QImage DecodeTile(QByteArray bytes)
{
    // OnFinished reads at most one byte past the limit, so a reply of exactly 1048576 bytes goes
    // on and a longer one shows up here as 1048577.
    if (bytes.size() > TileFetcher::kMostReplyBytes)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the picture's header. A format that does not tell it gives an invalid
    // size and is refused too; 512 by 512 passes, 513 by 512 does not.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > TileFetcher::kMostTileSide ||
        size.height() > TileFetcher::kMostTileSide)
        return {};
    return reader.read();
}
} // namespace

bool TileFetcher::IsFetchableTemplate(const QString& urlTemplate)
{
    const QUrl url(urlTemplate);
    const QString scheme = url.scheme().toLower();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !url.host().isEmpty();
}

bool TileFetcher::PrepareCacheFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // absolutePath() is the folder that holds this one, so two levels are checked for links, and
    // before mkpath could create anything through them.
    if (info.isSymLink() || QFileInfo(info.absolutePath()).isSymLink())
        return false;
    if (!QDir().mkpath(folder) || QFileInfo(folder).isSymLink())
        return false;
    // The iterator does not enter linked folders, and a link is removed as itself.
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        // One link that cannot be removed fails the whole folder, and the constructor then goes
        // without a disk cache.
        if (entries.fileInfo().isSymLink() && !QFile::remove(entries.filePath()))
            return false;
    }
    return true;
}

TileFetcher::TileFetcher(QString urlTemplate, const QString& cacheFolder, QObject* parent)
    : QObject(parent),
      m_template(IsFetchableTemplate(urlTemplate) ? std::move(urlTemplate) : QString()),
      m_manager(new QNetworkAccessManager(this)), m_images(kImagesInMemory)
{
    // When this fails m_disk stays null, which is what HasDiskCache reports; tiles are still
    // fetched and kept in memory.
    if (!cacheFolder.isEmpty() && PrepareCacheFolder(cacheFolder)) {
        m_disk = new QNetworkDiskCache(this);
        m_disk->setCacheDirectory(cacheFolder);
        m_disk->setMaximumCacheSize(kDiskCacheBytes);
        m_manager->setCache(m_disk);
    }
    connect(m_manager, &QNetworkAccessManager::finished, this, &TileFetcher::OnFinished);
}

TileFetcher::~TileFetcher()
{
    // Replies still under way go with the manager without calling back.
    disconnect(m_manager, nullptr, this, nullptr);
}

QString TileFetcher::DefaultCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/Radarquill/tiles");
}

QString TileFetcher::UserAgent()
{
    return QStringLiteral("Radarquill/") + QString::fromLatin1(kVersionText);
}

quint64 TileFetcher::Key(const TileNumber& tile)
{
    // Zoom sits from bit 48 up, x in bits 24 to 47 and y in bits 0 to 23. Keys stay distinct while
    // x and y are below 2^24, which holds up to zoom 24; zoom 1, x 1, y 0 gives 2^48 + 2^24.
    return quint64(tile.zoom) << 48 | quint64(tile.x) << 24 | quint64(tile.y);
}

QString TileFetcher::UrlOf(const TileNumber& tile) const
{
    QString url = m_template;
    url.replace(QStringLiteral("{z}"), QString::number(tile.zoom));
    url.replace(QStringLiteral("{x}"), QString::number(tile.x));
    url.replace(QStringLiteral("{y}"), QString::number(tile.y));
    url.replace(QStringLiteral("{r}"), m_sharp ? QStringLiteral("@2x") : QString());
    return url;
}

void TileFetcher::SetPixelRatio(qreal ratio)
{
    m_pixelRatio = ratio;
    const bool sharp = ratio >= 1.5 && m_template.contains(QStringLiteral("{r}"));
    // Starting afresh throws away every image, so it happens only when the addresses really
    // change: from 1.0 to 1.25 nothing is lost, from 1.0 to 2.0 with "{r}" in the template all
    // tiles are fetched again. The template is passed by value, so SetTemplate moves from a copy.
    if (sharp != m_sharp)
        SetTemplate(m_template);
}

void TileFetcher::SetTemplate(QString urlTemplate)
{
    m_template = IsFetchableTemplate(urlTemplate) ? std::move(urlTemplate) : QString();
    m_sharp = m_pixelRatio >= 1.5 && m_template.contains(QStringLiteral("{r}"));
    // Keys hold no server, so the old server's answer for a tile would pass for the new one's; the
    // number sent with each request tells them apart.
    ++m_generation;
    // This deletes the images, so pointers got earlier from Tile or Cached must not be used after
    // it.
    m_images.clear();
    m_failed.clear();
    // The same tiles may now be asked of the new server. m_inFlight is left alone, because the old
    // replies still run and still count towards kMaxRequests.
    m_underWay.clear();
    BeginFrame();
}

void TileFetcher::BeginFrame()
{
    m_wanted.clear();
    m_wantedKeys.clear();
}

const QImage* TileFetcher::Cached(const TileNumber& tile) const
{
    // The cache owns the image: the pointer holds until a later insert pushes it out or the cache
    // is cleared, so draw with it at once and do not store it.
    return m_images.object(Key(tile));
}

const QImage* TileFetcher::Tile(const TileNumber& tile)
{
    const quint64 key = Key(tile);
    if (const QImage* image = m_images.object(key))
        return image;
    // A tile is queued once at most, and not while it is under way or after it was refused.
    // Nothing is sent from here: that waits for StartRequests.
    if (Enabled() && !m_failed.contains(key) && !m_underWay.contains(key) &&
        !m_wantedKeys.contains(key)) {
        m_wanted.push_back(tile);
        m_wantedKeys.insert(key);
    }
    return nullptr;
}

void TileFetcher::StartRequests()
{
    while (!m_paused && RequestsUnderWay() < kMaxRequests && !m_wanted.empty()) {
        const TileNumber tile = m_wanted.front();
        m_wanted.pop_front();
        const quint64 key = Key(tile);
        m_wantedKeys.remove(key);
        const QUrl url(UrlOf(tile));
        // The address is checked again with its numbers filled in. One that fails is marked as
        // refused without using up a request, and the loop goes on to the next tile.
        if (!url.isValid() || !IsFetchableTemplate(url.toString())) {
            m_failed.insert(key);
            continue;
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
        request.setTransferTimeout(m_timeoutMs);
        // The key and the generation travel with the request, since OnFinished serves all replies
        // and reads from them which tile and which server an answer belongs to.
        request.setAttribute(QNetworkRequest::User, QVariant::fromValue(key));
        request.setAttribute(static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1),
                             QVariant::fromValue(m_generation));
        m_underWay.insert(key);
        ++m_inFlight;
        ++m_requestsMade;
        m_mostUnderWay = std::max(m_mostUnderWay, RequestsUnderWay());
        QNetworkReply* reply = m_manager->get(request);
        // Cut off as soon as the reply says or shows it is larger than a tile can be.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64 total) {
            // The total is -1 while the server has not told the length, so the bytes received are
            // checked as well.
            if (got > kMostReplyBytes || total > kMostReplyBytes) {
                // Set before abort(), which can emit finished at once: OnFinished has to find the
                // mark already there.
                reply->setProperty(kTooLarge, true);
                reply->abort();
            }
        });
    }
}

void TileFetcher::OnFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Counted down before the generation check, because m_inFlight covers replies of any server;
    // skipping it for old ones would block a request slot for good.
    --m_inFlight;
    const QNetworkRequest& request = reply->request();
    const quint64 key = request.attribute(QNetworkRequest::User).toULongLong();
    const quint64 generation =
        request.attribute(static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1))
            .toULongLong();
    // An old server's answer leaves m_underWay untouched, as the same key may be under way to the
    // new server, but its freed slot is used again.
    if (generation != m_generation) {
        StartRequests();
        return;
    }
    m_underWay.remove(key);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    const bool tooLarge = reply->property(kTooLarge).toBool();
    // Status 0 means that the reply carries no HTTP status code.
    if (!tooLarge && reply->error() == QNetworkReply::NoError && (status == 200 || status == 0))
        image = DecodeTile(reply->read(kMostReplyBytes + 1));
    if (image.isNull()) {
        QString why = reply->errorString();
        if (status != 0 && status != 200) {
            why = QStringLiteral("HTTP ") + QString::number(status) + QLatin1Char(' ') +
                  reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        } else if (tooLarge || reply->error() == QNetworkReply::NoError) {
            // Replaces the error string, which for a reply cut off here would only tell of the
            // abort, and for one without an error nothing of use.
            why = QStringLiteral("not a picture");
        }
        // Trimming drops the space left at the end when the server sends no reason phrase: "HTTP
        // 404 " becomes "HTTP 404".
        emit TileFailed(why.trimmed());
    }
    if (image.isNull() && status == 0 && !tooLarge) {
        // No answer at all: the tile may come later, but after a few of these in a row the
        // server is not asked again for a while.
        if (++m_faultsInARow >= kFaultsBeforePause && !m_paused) {
            // With kFaultsBeforePause at 3, the first two faults only count and the third stops
            // StartRequests for 30 seconds. These tiles are not put in m_failed, so a later frame
            // can want them again.
            m_paused = true;
            QTimer::singleShot(kPauseMs, this, [this] {
                m_paused = false;
                m_faultsInARow = 0;
                emit TileArrived(); // draw again, which wants the missing tiles again
            });
        }
    } else if (image.isNull()) {
        // A refusal neither raises nor resets the count of faults in a row.
        m_failed.insert(key);
    } else {
        m_faultsInARow = 0;
        // The cache takes ownership of the new image. It goes in before TileArrived is emitted, so
        // that a redraw started by the signal finds it.
        m_images.insert(key,
                        new QImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
        emit TileArrived();
    }
    // The finished reply freed a slot, so the queue moves on without waiting for another frame;
    // during a pause this does nothing.
    StartRequests();
}

} // namespace rq
