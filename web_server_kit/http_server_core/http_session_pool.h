#pragma once

#include <QHash>
#include <QObject>

class HttpServer;
class HttpSession;
class QTimer;

// The sessions of one server; every minute it deletes the sessions created more than 30 minutes ago.
class HttpSessionPool : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kSessionLifetimeMsec = 1800000;
    static constexpr int kServiceIntervalMsec = 60000;

    explicit HttpSessionPool(HttpServer *server);
    ~HttpSessionPool() override;

    // Takes the session into the pool (it becomes the pool's child).
    void addSession(HttpSession *session);
    HttpSession *session(const QString &id) const { return m_sessions.value(id); }
    qsizetype count() const { return m_sessions.size(); }

public slots:
    void onHttpSessionIsAboutToBeDestroyed(HttpSession *session);
    // Deletes the sessions older than the lifetime at the given time (now when omitted).
    void service();
    void serviceAt(qint64 nowUtcMillis);

private:
    HttpServer *m_server;
    QHash<QString, HttpSession *> m_sessions;
    QTimer *m_timer;
};
