#pragma once

#include "client_type.h"

#include <QObject>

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

    // The inactivity timeout of a client type in milliseconds; -1 when its sessions do not expire.
    static qint64 expireTimeoutInMillis(const ClientType &clientType, const ZureduDovadoConfig &config);

private slots:
    void onExpireTimeout();

private:
    UserSession *m_userSession;
    qint64 m_lastActivityUtcInMillis;
    int m_openStreams = 0;
    GreenTimer *m_expireTimer = nullptr;
};
