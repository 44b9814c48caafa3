// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace rq {

// One running program per user and program folder: the first start listens on a local socket
// in the user's private runtime folder; a later start finds it there, asks it to bring its
// window forward and ends. An answer counts only from a process of the same user.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket for the program folder in use: "radarquill-" and a hash of the folder's
    // canonical path, in $XDG_RUNTIME_DIR when that is a folder of this user's own that no one
    // else may enter, else in a private folder of the user's own under the temporary folder
    // (made with mode 0700). Empty when no such folder can be had: the program then runs
    // without the rule rather than trust a folder others could write to.
    static QString SocketPathFor(const QString& programFolder);

    // path: a socket path from SocketPathFor; an empty one claims nothing.
    explicit SingleInstance(QString path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process should run: it is the first one and now answers later starts, or
    // the socket could not be trusted and is passed over. False when another instance of the
    // same user runs: it has been asked to show its window, and this process should end.
    bool Claim();

signals:
    // A later start asked this instance to restore and raise its window.
    void ActivationRequested();

private:
    enum class Answer { None, FromThisUser, Untrusted };
    Answer AskRunningInstance() const;
    void OnNewConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace rq
