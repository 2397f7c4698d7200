#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The service manager's notification socket, as systemd binds it for a Type=notify unit.
class NotifySocket
{
public:
    explicit NotifySocket(const QString &path);
    ~NotifySocket();
    NotifySocket(const NotifySocket &) = delete;
    NotifySocket &operator=(const NotifySocket &) = delete;

    // Datagrams until one contains the text, or until the ceiling (stretched by the test time factor) passes.
    QList<QByteArray> receiveUntil(const QByteArray &text, int ceilingMs);

    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
