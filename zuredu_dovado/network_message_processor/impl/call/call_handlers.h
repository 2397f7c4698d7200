#pragma once

// The signalling of voice calls. The server keeps no record of calls: it passes each step on to the parties'
// connections, and rings a mobile session that has no connection by a VoIP push. Whether the requester may start
// or accept a call in the room is decided before these handlers run.

#include "request_handler.h"

#include "accept_call_request.h"
#include "end_call_request.h"
#include "start_call_request.h"
#include "tcp_connection_list.h"

namespace network_message_processor_impl {

// Rings the callees' sessions. Only members of the room are rung, and a callee whose sessions already listen in
// or talk to the room is in the call and is not rung again. The answer never says whom the call reached.
class StartCallRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::StartCallRequest;
    explicit StartCallRequestHandler(const RequestType &request);

    // True when the callee's session is rung: its first connection joins those that get the event, or, without
    // a connection, the session is pushed.
    bool ringSession(qint64 roomId, const UserSession *callerSession, const UserSession *calleeSession,
                     TcpConnectionList *ringingConnections);
    // True when a push was asked for: the session has a token to ring.
    bool sendVoIPPushNotification(qint64 roomId, const UserSession *callerSession, const UserSession *calleeSession);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Tells the first connection of each of the initiator's sessions that the requester took the call.
class AcceptCallRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::AcceptCallRequest;
    explicit AcceptCallRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Tells every member of the room, the ender's own sessions included, that the call ended and why. Its row lets
// only a member of the room end a call there: anybody else could hang up other people's calls.
class EndCallRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::EndCallRequest;
    explicit EndCallRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
