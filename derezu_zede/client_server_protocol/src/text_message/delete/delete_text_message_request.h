#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Deletes a text message. Built by clients and by the web API; the attachment deletion builds one with request
// id 0 only to ask whether the user may delete the message that held the attachment.
class DeleteTextMessageRequest : public Request
{
public:
    DeleteTextMessageRequest(); // the null request
    DeleteTextMessageRequest(quint32 requestId, qint64 textMessageId);

    qint64 textMessageId() const { return m_textMessageId; }

    static DeleteTextMessageRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteTextMessageRequest)

// Confirms a deletion; an error when the request was refused.
class DeleteTextMessageResponse : public Response
{
public:
    DeleteTextMessageResponse(); // the null response
    DeleteTextMessageResponse(quint32 requestId, const ResponseError &error);

    static DeleteTextMessageResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteTextMessageResponse)

} // namespace client_server_protocol
