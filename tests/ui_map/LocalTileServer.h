// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <utility>

class QTcpSocket;

namespace rq::test {

// A tile server on the loopback interface for the map's tests: every path answers a small
// PNG of one colour (kept for a day, as real tile servers say), except the paths told to
// answer 404 and those told never to answer. Answers wait a little, so that requests made
// together are under way together; it counts what it was asked and how many it had open
// at once.
class LocalTileServer : public QObject
{
    Q_OBJECT
public:
    static constexpr QRgb kTileColour = 0xFFC81EA0;

    LocalTileServer();
    ~LocalTileServer() override;

    QString UrlTemplate() const;
    void AnswerNotFound(const QString& path) { m_notFound.insert(path); }
    void NeverAnswer(const QString& path) { m_silent.insert(path); }
    // The path answers these bytes as its PNG; withLength false leaves Content-Length out (the
    // body then ends with the connection).
    void AnswerBody(const QString& path, QByteArray body, bool withLength = true)
    {
        m_bodies.insert(path, {std::move(body), withLength});
    }
    // A PNG of one colour of the given size.
    static QByteArray Png(int width, int height, QRgb colour = kTileColour);
    // Stops listening and drops every connection: the server is gone.
    void Shut();

    int Requests() const { return int(m_paths.size()); }
    int RequestsFor(const QString& path) const { return int(m_paths.count(path)); }
    QStringList Paths() const { return m_paths; }
    int MostOpen() const { return m_mostOpen; }
    QByteArray LastUserAgent() const { return m_userAgent; }

private:
    void OnConnection();
    void OnReadable(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QString& path);

    QTcpServer m_server;
    QByteArray m_png;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_sockets;
    QSet<QString> m_notFound;
    QSet<QString> m_silent;
    QHash<QString, std::pair<QByteArray, bool>> m_bodies;
    QStringList m_paths;
    QByteArray m_userAgent;
    int m_open = 0;
    int m_mostOpen = 0;
};

} // namespace rq::test
