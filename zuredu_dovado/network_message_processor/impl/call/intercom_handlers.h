#pragma once

// Requests that act on the user sessions rather than on stored data: nudges, the sessions' intercom summaries
// and their VoIP push tokens.

#include "request_handler.h"

#include "send_nudge_request.h"
#include "set_user_intercom_summary_request.h"
#include "set_voip_device_token_request.h"
#include "user_intercom_summaries_request.h"

namespace network_message_processor_impl {

// Nudges the listed members of the room on every session's first connection, and pushes their sessions that
// have a device token; listed users outside the room are skipped without a word.
class SendNudgeRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SendNudgeRequest;
    explicit SendNudgeRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Replaces the session's summary with the requested one, cut down to the rooms the user's permissions allow for
// each of its four uses. The client learns what was kept from the change event.
class SetUserIntercomSummaryRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserIntercomSummaryRequest;
    explicit SetUserIntercomSummaryRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The merged summary of every user who shares a room with the requester, offline users with empty sets.
class UserIntercomSummariesRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserIntercomSummariesRequest;
    explicit UserIntercomSummariesRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Stores the token under which the session is rung by push while it has no connection; empty clears it.
class SetVoIPDeviceTokenRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetVoIPDeviceTokenRequest;
    explicit SetVoIPDeviceTokenRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
