#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Turns a text message into a regular message, an issue or a meeting.
class SetTextMessageTypeRequest : public Request
{
public:
    SetTextMessageTypeRequest(); // the null request: request id 0, message id -1, Regular
    SetTextMessageTypeRequest(quint32 requestId, qint64 textMessageId, const TextMessageType &textMessageType);

    qint64 textMessageId() const { return m_textMessageId; }
    const TextMessageType &textMessageType() const { return m_textMessageType; }

    static SetTextMessageTypeRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = -1;
    TextMessageType m_textMessageType = TextMessageType(TextMessageType::Regular);
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageTypeRequest)

// Confirms a type change; an error when the request was refused or the message is unknown.
class SetTextMessageTypeResponse : public Response
{
public:
    SetTextMessageTypeResponse(); // the null response
    SetTextMessageTypeResponse(quint32 requestId, const ResponseError &error);

    static SetTextMessageTypeResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageTypeResponse)

} // namespace client_server_protocol
