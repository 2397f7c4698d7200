#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Deletes a room with its memberships and chat history.
class DeleteRoomRequest : public Request
{
public:
    DeleteRoomRequest(); // the null request
    DeleteRoomRequest(quint32 requestId, qint64 roomId);

    qint64 roomId() const { return m_roomId; }

    static DeleteRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteRoomRequest)

// Confirms a room deletion, or carries why it was refused.
class DeleteRoomResponse : public Response
{
public:
    DeleteRoomResponse(); // the null response
    DeleteRoomResponse(quint32 requestId, const ResponseError &error);

    static DeleteRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteRoomResponse)

} // namespace client_server_protocol
