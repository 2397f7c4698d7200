#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates a public room under a new name with the members of another public room.
class ClonePublicRoomRequest : public Request
{
public:
    ClonePublicRoomRequest(); // the null request
    ClonePublicRoomRequest(quint32 requestId, qint64 roomIdToBeCloned, const QString &clonedRoomName);

    qint64 roomIdToBeCloned() const { return m_roomIdToBeCloned; }
    const QString &clonedRoomName() const { return m_clonedRoomName; }

    static ClonePublicRoomRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomIdToBeCloned = 0;
    QString m_clonedRoomName;
};

TESMAR_NETWORK_MESSAGE_CLASS(ClonePublicRoomRequest)

} // namespace client_server_protocol
