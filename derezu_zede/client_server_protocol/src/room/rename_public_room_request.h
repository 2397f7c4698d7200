#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Gives a public room a new name.
class RenamePublicRoomRequest : public Request
{
public:
    RenamePublicRoomRequest(); // the null request
    RenamePublicRoomRequest(quint32 requestId, qint64 roomId, const QString &roomName);

    qint64 roomId() const { return m_roomId; }
    const QString &roomName() const { return m_roomName; }

    static RenamePublicRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    QString m_roomName;
};

TESMAR_NETWORK_MESSAGE_CLASS(RenamePublicRoomRequest)

// Confirms a rename, or carries why it was refused.
class RenamePublicRoomResponse : public Response
{
public:
    RenamePublicRoomResponse(); // the null response
    RenamePublicRoomResponse(quint32 requestId, const ResponseError &error);

    static RenamePublicRoomResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(RenamePublicRoomResponse)

} // namespace client_server_protocol
