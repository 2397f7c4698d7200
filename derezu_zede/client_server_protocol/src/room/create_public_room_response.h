#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the created public room, or an error with -1.
class CreatePublicRoomResponse : public Response
{
public:
    CreatePublicRoomResponse(); // the null response, with created room id -1
    CreatePublicRoomResponse(quint32 requestId, const ResponseError &error); // created room id -1
    CreatePublicRoomResponse(quint32 requestId, qint64 createdRoomId);       // success
    CreatePublicRoomResponse(quint32 requestId, const ResponseError &error, qint64 createdRoomId);

    qint64 createdRoomId() const { return m_createdRoomId; }

    static CreatePublicRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_createdRoomId = -1;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePublicRoomResponse)

} // namespace client_server_protocol
