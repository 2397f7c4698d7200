#pragma once

// Round-trip pings over TCP and the figures gathered from them: each session keeps the newest round-trip times
// its client reports, and clients read the times and scores of the sessions of the users they share rooms with.

#include "request_handler.h"

#include "ping_scores_request.h"
#include "ping_times_request.h"
#include "tcp_ping_request.h"

namespace network_message_processor_impl {

// Answered before login too. A logged-in connection's session keeps the round-trip time that the client
// reports with the ping; a negative time (which a client that reports none sends) is not kept.
class TcpPingRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::TcpPingRequest;
    explicit TcpPingRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The score of every connected session of the requester's room mates, by user id.
class PingScoresRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::PingScoresRequest;
    explicit PingScoresRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The newest times of every session of the requester's room mates, connected or not, by user id.
class PingTimesRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::PingTimesRequest;
    explicit PingTimesRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
