#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Nudges users of a room. Listed users who are not members of the room are skipped by the handler.
class SendNudgeRequest : public Request
{
public:
    SendNudgeRequest(); // the null request
    SendNudgeRequest(quint32 requestId, qint64 roomId, const FlatSet<qint64> &userIds);

    qint64 roomId() const { return m_roomId; }
    // Ascending, without repeats.
    const FlatSet<qint64> &userIds() const { return m_userIds; }

    static SendNudgeRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    FlatSet<qint64> m_userIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendNudgeRequest)

// Confirms a nudge, or carries why it was refused.
class SendNudgeResponse : public Response
{
public:
    SendNudgeResponse(); // the null response
    SendNudgeResponse(quint32 requestId, const ResponseError &error);

    static SendNudgeResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SendNudgeResponse)

} // namespace client_server_protocol
