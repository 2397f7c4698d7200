#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Invites a user into a room; the recipient is the invited user.
// The server has no handler for it: the processor answers it as any type without one.
class SendInviteRequest : public Request
{
public:
    SendInviteRequest(); // the null request
    SendInviteRequest(quint32 requestId, qint64 roomId, qint64 recipientUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 recipientUserId() const { return m_recipientUserId; }

    static SendInviteRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_recipientUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendInviteRequest)

// Answers an invitation request; only ever built with the error that refuses it.
class SendInviteResponse : public Response
{
public:
    SendInviteResponse(); // the null response
    SendInviteResponse(quint32 requestId, const ResponseError &error);

    static SendInviteResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SendInviteResponse)

} // namespace client_server_protocol
