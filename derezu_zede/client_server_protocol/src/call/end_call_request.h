#pragma once

#include "call_end_reason.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Ends a call (or its dialling) in a room; every member of the room is told.
class EndCallRequest : public Request
{
public:
    EndCallRequest(); // the null request
    EndCallRequest(quint32 requestId, qint64 roomId, qint64 callInitiatorUserId, CallEndReason callEndReason);

    qint64 roomId() const { return m_roomId; }
    qint64 callInitiatorUserId() const { return m_callInitiatorUserId; }
    CallEndReason callEndReason() const { return m_callEndReason; }

    static EndCallRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_callInitiatorUserId = 0;
    CallEndReason m_callEndReason;
};

TESMAR_NETWORK_MESSAGE_CLASS(EndCallRequest)

class EndCallResponse : public Response
{
public:
    EndCallResponse(); // the null response
    EndCallResponse(quint32 requestId, const ResponseError &error);

    static EndCallResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(EndCallResponse)

} // namespace client_server_protocol
