// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "map/WebMercator.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace rq {

// Raster tiles of an XYZ tile server ("{z}", "{x}" and "{y}" in the address), fetched without
// ever waiting for them: a tile that is not at hand is asked for and drawn when it comes. At
// most two requests are under way at a time, as the usage policy of OpenStreetMap's servers
// asks; answers are kept in a disk cache with a size limit, and in memory for drawing. A tile
// the server refused (or answered with no picture) is not asked for again while the fetcher
// lives; when requests get no answer at all several times in a row (offline, no such server),
// the fetcher asks for nothing for a while.
class TileFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRequests = 2;
    static constexpr qint64 kDiskCacheBytes = 200ll * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 20000;
    static constexpr int kFaultsBeforePause = 3;
    static constexpr int kPauseMs = 30000;
    // A tile is a small picture: a reply past this is cut off and the tile counted as refused,
    // and so is a picture larger than kMostTileSide a side, before it is decoded.
    static constexpr qint64 kMostReplyBytes = 1024 * 1024;
    static constexpr int kMostTileSide = 512;

    // An empty address fetches nothing. The disk cache lives in cacheFolder (none when empty).
    TileFetcher(QString urlTemplate, const QString& cacheFolder, QObject* parent = nullptr);
    ~TileFetcher() override;

    bool Enabled() const { return !m_template.isEmpty(); }
    // Another server: what the old one gave or refused no longer counts.
    void SetTemplate(QString urlTemplate);
    QString UrlOf(const TileNumber& tile) const;
    // "{r}" in the address stands for "@2x" (the server's tiles of 512 pixels) at a pixel
    // ratio of 1.5 or more, and for nothing below; a change of it starts afresh as another
    // server does.
    void SetPixelRatio(qreal ratio);
    // True when the tiles come at the screen's density.
    bool SharpTiles() const { return m_sharp; }

    // Starts a new frame: tiles wanted by earlier frames and not yet asked for are forgotten,
    // so that a fast pan only fetches what is still on the screen.
    void BeginFrame();
    // The tile's image when at hand; otherwise wanted (unless it failed before) and null.
    const QImage* Tile(const TileNumber& tile);
    // The image only, without wanting it.
    const QImage* Cached(const TileNumber& tile) const;
    // Asks for wanted tiles while fewer than kMaxRequests are under way.
    void StartRequests();

    int RequestsUnderWay() const { return m_inFlight; }
    int MostRequestsUnderWay() const { return m_mostUnderWay; }
    int RequestsMade() const { return m_requestsMade; }
    bool Paused() const { return m_paused; }

    // Only http and https addresses with a host fetch anything: a file:// or other template
    // would read whatever stands there (a FIFO hangs the window).
    static bool IsFetchableTemplate(const QString& urlTemplate);
    // Readies the disk cache's folder so that it is never written through a link: false when
    // the folder or the one that holds it is a link (no disk cache then); links found inside
    // it are removed (never what they point to).
    static bool PrepareCacheFolder(const QString& folder);
    bool HasDiskCache() const { return m_disk != nullptr; }

    // The XDG cache folder's place for tiles.
    static QString DefaultCacheFolder();
    static QString UserAgent();

signals:
    void TileArrived();
    // A tile could not be had: refused, not a picture, or no answer at all (why, in the
    // network's or the server's words).
    void TileFailed(const QString& why);

private:
    static quint64 Key(const TileNumber& tile);
    void OnFinished(QNetworkReply* reply);

    QString m_template;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkDiskCache* m_disk = nullptr;
    QCache<quint64, QImage> m_images;
    QSet<quint64> m_failed;
    QSet<quint64> m_underWay;
    std::deque<TileNumber> m_wanted;
    QSet<quint64> m_wantedKeys;
    int m_inFlight = 0; // replies not finished, of any server
    int m_requestsMade = 0;
    int m_faultsInARow = 0;
    bool m_paused = false;
    int m_mostUnderWay = 0;
    // Raised by SetTemplate, so that answers of the old server are dropped.
    quint64 m_generation = 0;
    int m_timeoutMs = kDefaultTimeoutMs;
    qreal m_pixelRatio = 1.0;
    bool m_sharp = false;
};

} // namespace rq
