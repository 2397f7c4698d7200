#pragma once

#include "client_type.h"

#include <QObject>

#include <functional>

class GreenTimer;
class UserSession;
struct ZureduDovadoConfig;

// Ends a web or mobile session that nobody used for its client type's timeout; every request restarts the count.
// An open event stream is use too, however quiet: a browser tab that only listens keeps its session, and the count
// starts when its last stream closes. Desktop sessions have no timer and end with their last connection.
class UserSessionExpirer : public QObject
{
    Q_OBJECT

public:
    // The session is also the parent.
    UserSessionExpirer(UserSession *userSession, const ZureduDovadoConfig &config);

    // A request of the session: the full timeout starts again.
    void prolong();
    // An event stream of the session opened or closed; each opening is matched by one closing.
    void onStreamOpened();
    void onStreamClosed();
    // Now while a stream is open.
    qint64 lastActivityUtcInMillis() const;

    // UTC milliseconds; tests move time on instead of waiting. The last activity is read again from it.
    void setClock(std::function<qint64()> clock);
    // Ends the session when nobody has used it for its whole timeout by the clock, else waits for the rest. The
    // timer calls it; so may a test that has moved the clock on.
    void expireIfIdle();

    // The inactivity timeout of a client type in milliseconds; -1 when its sessions do not expire.
    static qint64 expireTimeoutInMillis(const ClientType &clientType, const ZureduDovadoConfig &config);

private:
    UserSession *m_userSession;
    std::function<qint64()> m_clock;
    qint64 m_timeoutMsec = -1;
    qint64 m_lastActivityUtcInMillis;
    int m_openStreams = 0;
    GreenTimer *m_expireTimer = nullptr;
};
