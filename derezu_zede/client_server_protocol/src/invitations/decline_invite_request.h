#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Declines an invitation into a room; the sender is the user who sent it.
// The server has no handler for it: the processor answers it as any type without one.
class DeclineInviteRequest : public Request
{
public:
    DeclineInviteRequest(); // the null request
    DeclineInviteRequest(quint32 requestId, qint64 roomId, qint64 senderUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 senderUserId() const { return m_senderUserId; }

    static DeclineInviteRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_senderUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(DeclineInviteRequest)

// Answers a refusal of an invitation; only ever built with the error that refuses it.
class DeclineInviteResponse : public Response
{
public:
    DeclineInviteResponse(); // the null response
    DeclineInviteResponse(quint32 requestId, const ResponseError &error);

    static DeclineInviteResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeclineInviteResponse)

} // namespace client_server_protocol
