#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace rq {

// One running program per user: the first start listens on a per-user local socket; a later
// start finds it there, asks it to bring its window forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket name for this program and the current user.
    static QString PerUserName(const QString& program);

    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one and now answers later starts. False when another
    // instance runs: it has been asked to show its window, and this process should end.
    bool Claim();

signals:
    // A later start asked this instance to restore and raise its window.
    void ActivationRequested();

private:
    bool AskRunningInstance() const;
    void OnNewConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace rq
