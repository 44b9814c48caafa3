// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalTileServer.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace rq::test {

// Answers map tile requests over plain HTTP from bytes held in memory. A new connection is kept in
// m_sockets, and its input gathers in m_buffers until a blank line ends a request head. The path
// is then noted and, unless it is to stay silent, a timer leads to Answer(), where a 404 goes
// before a body set for the path, and that before the common tile. It all runs on Qt's event loop,
// so a test must let that loop turn to be answered.
QByteArray LocalTileServer::Png(int width, int height, QRgb colour)
{
    QImage tile(width, height, QImage::Format_RGB32);
    tile.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

LocalTileServer::LocalTileServer() : m_png(Png(256, 256))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalTileServer::OnConnection);
    // Port 0 lets the system pick a free port; UrlTemplate() reads the chosen one back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LocalTileServer::~LocalTileServer()
{
    Shut();
}

QString LocalTileServer::UrlTemplate() const
{
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_server.serverPort());
}

void LocalTileServer::Shut()
{
    m_server.close();
    for (QTcpSocket* socket : m_sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_sockets.clear();
    m_buffers.clear();
}

void LocalTileServer::OnConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_sockets.push_back(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    }
}

void LocalTileServer::OnReadable(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // TCP keeps no message bounds: half a head waits in the buffer for the next read, and two
        // heads in one read take two turns of the loop.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(request.value(1));
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:"))
                m_userAgent = line.mid(11).trimmed();
        m_paths.push_back(path);
        if (m_silent.contains(path))
            continue;
        ++m_open;
        m_mostOpen = std::max(m_mostOpen, m_open);
        // Shut() may delete the socket within the 40 ms; the pointer is null then, while m_open is
        // still counted down.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(40, this, [this, guarded, path] {
            --m_open;
            if (guarded)
                Answer(guarded, path);
        });
    }
}

void LocalTileServer::Answer(QTcpSocket* socket, const QString& path)
{
    if (m_notFound.contains(path)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (const auto body = m_bodies.find(path); body != m_bodies.end()) {
        if (body->second) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                          QByteArray::number(body->first.size()) + "\r\n\r\n");
            socket->write(body->first);
        } else {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
            socket->write(body->first);
            // Without a length the close marks the end of the body; what is still waiting is sent
            // first.
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                  "Cache-Control: max-age=86400\r\nContent-Length: " +
                  QByteArray::number(m_png.size()) + "\r\n\r\n");
    socket->write(m_png);
}

} // namespace rq::test
