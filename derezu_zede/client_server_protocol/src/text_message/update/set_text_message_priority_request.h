#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the priority of a text message.
class SetTextMessagePriorityRequest : public Request
{
public:
    SetTextMessagePriorityRequest(); // the null request: request id 0, message id -1, Normal
    SetTextMessagePriorityRequest(quint32 requestId, qint64 textMessageId,
                                  const TextMessagePriority &textMessagePriority);

    qint64 textMessageId() const { return m_textMessageId; }
    const TextMessagePriority &textMessagePriority() const { return m_textMessagePriority; }

    static SetTextMessagePriorityRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = -1;
    TextMessagePriority m_textMessagePriority = TextMessagePriority(TextMessagePriority::Normal);
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagePriorityRequest)

// Confirms a priority change; an error when the request was refused or the message is unknown.
class SetTextMessagePriorityResponse : public Response
{
public:
    SetTextMessagePriorityResponse(); // the null response
    SetTextMessagePriorityResponse(quint32 requestId, const ResponseError &error);

    static SetTextMessagePriorityResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagePriorityResponse)

} // namespace client_server_protocol
