#pragma once

#include <QObject>
#include <QString>

class EngineEvent;
class ZureduDovado;

// The first start leaves the administrator's random password in a file beside the database. Once that password is
// changed the file holds a stale secret that only misleads whoever finds it, so it goes: at start-up when the
// administrator's password no longer matches it (a change made while the server was down, or by the account
// command), and while the server runs as soon as the administrator's password changes.
class InitialAdminPasswordWatcher : public QObject
{
    Q_OBJECT

public:
    // Checks the file of the server's database, if there is one, and keeps watching it as a child of the server
    // while it still holds the password. Call after the first data are filled in.
    static void watch(ZureduDovado *server);

private:
    InitialAdminPasswordWatcher(ZureduDovado *server, qint64 adminUserId, const QString &filePath);

    void onEngineEvent(const EngineEvent &event);
    // Removes the file and logs it with the reason.
    static void remove(const QString &filePath, const QString &reason);

    qint64 m_adminUserId;
    QString m_filePath;
    QMetaObject::Connection m_connection;
};
