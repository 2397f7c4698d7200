/*
 * Keeps sessions in a hash by id and owns them as QObject children. A repeating timer deletes the
 * expired ones, and a session deleted elsewhere leaves the hash through the signal its destructor
 * emits.
 */
#include "http_session_pool.h"

#include "http_server.h"
#include "http_session.h"

#include <QDateTime>
#include <QTimer>

HttpSessionPool::HttpSessionPool(HttpServer *server) : QObject(server), m_server(server), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &HttpSessionPool::service);
    m_timer->start(kServiceIntervalMsec);
}

HttpSessionPool::~HttpSessionPool()
{
    // The sessions tell the pool of their end; let them find it whole.
    const QList<HttpSession *> sessions = m_sessions.values();
    // With the hash emptied first, the signals sent during deletion find no entry to erase.
    m_sessions.clear();
    qDeleteAll(sessions);
}

void HttpSessionPool::addSession(HttpSession *session)
{
    session->setParent(this);
    m_sessions.insert(session->id(), session);
    connect(session, &HttpSession::isAboutToBeDestroyed, this, &HttpSessionPool::onHttpSessionIsAboutToBeDestroyed);
}

void HttpSessionPool::onHttpSessionIsAboutToBeDestroyed(HttpSession *session)
{
    const auto it = m_sessions.constFind(session->id());
    // The pointer check spares an entry that a different session with the same id has taken over.
    if (it != m_sessions.cend() && it.value() == session)
        m_sessions.erase(it);
}

void HttpSessionPool::service()
{
    serviceAt(QDateTime::currentMSecsSinceEpoch());
}

void HttpSessionPool::serviceAt(qint64 nowUtcMillis)
{
    // Deleting while iterating would change the hash under the loop, so the expired sessions are
    // collected first.
    QList<HttpSession *> expired;
    for (HttpSession *session : std::as_const(m_sessions)) {
        // An age of exactly 1800000 ms survives; 1800001 ms expires.
        if (session->createdUtcMillis() + kSessionLifetimeMsec < nowUtcMillis)
            expired.append(session);
    }
    for (HttpSession *session : std::as_const(expired)) {
        m_sessions.remove(session->id());
        delete session;
    }
}
