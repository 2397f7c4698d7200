#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Accepts an invitation into a room; the sender is the user who sent it.
// The server has no handler for it: the processor answers it as any type without one.
class AcceptInviteRequest : public Request
{
public:
    AcceptInviteRequest(); // the null request
    AcceptInviteRequest(quint32 requestId, qint64 roomId, qint64 senderUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 senderUserId() const { return m_senderUserId; }

    static AcceptInviteRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_senderUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptInviteRequest)

// Answers an acceptance; only ever built with the error that refuses it.
class AcceptInviteResponse : public Response
{
public:
    AcceptInviteResponse(); // the null response
    AcceptInviteResponse(quint32 requestId, const ResponseError &error);

    static AcceptInviteResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptInviteResponse)

} // namespace client_server_protocol
