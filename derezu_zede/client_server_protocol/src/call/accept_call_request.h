#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// A callee takes a call; the caller is told.
class AcceptCallRequest : public Request
{
public:
    AcceptCallRequest(); // the null request
    AcceptCallRequest(quint32 requestId, qint64 roomId, qint64 callInitiatorUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 callInitiatorUserId() const { return m_callInitiatorUserId; }

    static AcceptCallRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_callInitiatorUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptCallRequest)

class AcceptCallResponse : public Response
{
public:
    AcceptCallResponse(); // the null response
    AcceptCallResponse(quint32 requestId, const ResponseError &error);

    static AcceptCallResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptCallResponse)

} // namespace client_server_protocol
