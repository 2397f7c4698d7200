#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates a public room with the given name; the requester becomes its moderator.
class CreatePublicRoomRequest : public Request
{
public:
    CreatePublicRoomRequest(); // the null request
    CreatePublicRoomRequest(quint32 requestId, const QString &roomName);

    const QString &roomName() const { return m_roomName; }

    static CreatePublicRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_roomName;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreatePublicRoomRequest)

} // namespace client_server_protocol
