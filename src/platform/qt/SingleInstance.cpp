// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rq {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr char kActivateMessage[] = "activate\n";

// A folder that only this user can enter: its own, not a link, no access for group or others.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString RuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    // Made by this user with mode 0700, or found so; one that someone else made first is not
    // used, whatever it holds.
    const QByteArray own = QFile::encodeName(QDir::tempPath() + QStringLiteral("/radarquill-") +
                                             QString::number(static_cast<qulonglong>(::geteuid())));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

// The process at the other end runs as this user (its credentials from when it connected or
// started listening).
bool PeerIsThisUser(qintptr descriptor)
{
    struct ucred peer
    {
    };
    socklen_t size = sizeof(peer);
    return descriptor >= 0 &&
           ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof(peer) && peer.uid == ::geteuid();
}

} // namespace

QString SingleInstance::SocketPathFor(const QString& programFolder)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return {};
    const QFileInfo program(programFolder);
    QString canonical = program.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = program.absoluteFilePath();
    // Another copy of the program in another folder is another program with other files.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/radarquill-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent), m_name(std::move(path))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Answer SingleInstance::AskRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Answer::None;
    if (!PeerIsThisUser(socket.socketDescriptor()))
        return Answer::Untrusted;
    socket.write(kActivateMessage);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return Answer::FromThisUser;
}

bool SingleInstance::Claim()
{
    if (m_server || m_name.isEmpty())
        return true;
    switch (AskRunningInstance()) {
    case Answer::FromThisUser:
        return false;
    case Answer::Untrusted:
        // Whoever listens there is not this user: never let it stop the program.
        return true;
    case Answer::None:
        break;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Either another start won the race a moment ago, or a crashed run left its socket
        // file behind; only the second may be cleared away.
        const Answer answer = AskRunningInstance();
        if (answer != Answer::None) {
            delete server;
            return answer != Answer::FromThisUser;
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
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
