#pragma once

#include "request_dispatch.h"

#include <QObject>

class NetworkMessageStatistician;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
class NetworkMessageType;
} // namespace client_server_protocol

// The step every client message takes once the dispatch has decided on it, whichever transport brought it: its
// processing is timed by type for the statistics, a denial or a message that needs a login is logged here and
// nowhere else (through the requester's line limiter: a client repeats a refused message at will), and a message of
// a logged-in requester counts as his session's activity, whatever the decision. Main thread only.
class RequestBookkeeping : public QObject
{
    Q_OBJECT

public:
    RequestBookkeeping(ZureduDovado *server, QObject *parent);

    // Bracket the dispatch and the transport's work on its decision.
    void onProcessingStarted();
    void onProcessingFinished(const client_server_protocol::NetworkMessageType &type);

    void afterDispatch(const client_server_protocol::NetworkMessage &networkMessage, const Requester &requester,
                       const RequestDispatch &dispatched) const;

    // The session's use: a request of it passed the login. Nothing for an unknown or ended session, or a requester
    // without one.
    void renewActivity(const Requester &requester) const;

private:
    void logLoginRequired(const client_server_protocol::NetworkMessage &networkMessage,
                          const Requester &requester) const;
    void logDenial(const client_server_protocol::NetworkMessage &networkMessage, qint64 userId,
                   const Permission &permission) const;

    ZureduDovado *m_server;
    NetworkMessageStatistician *m_statistician;
};
