#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the created private room, or an error with -1.
class CreatePrivateRoomResponse : public Response
{
public:
    CreatePrivateRoomResponse(); // the null response, with created room id -1
    CreatePrivateRoomResponse(quint32 requestId, const ResponseError &error); // created room id -1
    CreatePrivateRoomResponse(quint32 requestId, qint64 createdRoomId);       // success
    CreatePrivateRoomResponse(quint32 requestId, const ResponseError &error, qint64 createdRoomId);

    qint64 createdRoomId() const { return m_createdRoomId; }

    static CreatePrivateRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_createdRoomId = -1;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePrivateRoomResponse)

} // namespace client_server_protocol
