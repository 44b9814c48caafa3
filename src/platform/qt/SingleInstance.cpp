#include "platform/qt/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace rq {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr char kActivateMessage[] = "activate\n";
} // namespace

QString SingleInstance::PerUserName(const QString& program)
{
    // The user id keeps two users of one machine apart; the socket itself is private to the user.
    return program + QStringLiteral("-") + QString::number(static_cast<qulonglong>(::getuid()));
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::AskRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kActivateMessage);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

bool SingleInstance::Claim()
{
    if (m_server)
        return true;
    if (AskRunningInstance())
        return false;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Either another start won the race a moment ago, or a crashed run left its socket
        // file behind; only the second may be cleared away.
        if (AskRunningInstance()) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            // Without the socket the rule cannot be kept; running is better than refusing to.
            delete server;
            return true;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Whatever a later start sends is the request; the text only makes it readable.
        auto onData = [this, socket] {
            if (!socket->readAll().isEmpty())
                emit ActivationRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, onData);
        if (socket->bytesAvailable() > 0)
            onData();
    }
}

} // namespace rq
