#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the created text message, or an error with the id -1.
class CreateTextMessageResponse : public Response
{
public:
    CreateTextMessageResponse(); // the null response: id -1
    // A refused or failed request: id -1.
    CreateTextMessageResponse(quint32 requestId, const ResponseError &error);
    // A created message, with the empty error.
    CreateTextMessageResponse(quint32 requestId, qint64 createdTextMessageId);
    CreateTextMessageResponse(quint32 requestId, const ResponseError &error, qint64 createdTextMessageId);

    qint64 createdTextMessageId() const { return m_createdTextMessageId; }

    static CreateTextMessageResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_createdTextMessageId = -1;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateTextMessageResponse)

} // namespace client_server_protocol
