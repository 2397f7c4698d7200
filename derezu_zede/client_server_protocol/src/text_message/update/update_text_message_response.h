#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the updated text message, or an error (among them an unknown message) with the id -1.
class UpdateTextMessageResponse : public Response
{
public:
    UpdateTextMessageResponse(); // the null response: id -1
    // A refused or failed request: id -1.
    UpdateTextMessageResponse(quint32 requestId, const ResponseError &error);
    // An updated message, with the empty error.
    UpdateTextMessageResponse(quint32 requestId, qint64 updatedTextMessageId);
    UpdateTextMessageResponse(quint32 requestId, const ResponseError &error, qint64 updatedTextMessageId);

    qint64 updatedTextMessageId() const { return m_updatedTextMessageId; }

    static UpdateTextMessageResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_updatedTextMessageId = -1;
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateTextMessageResponse)

} // namespace client_server_protocol
