#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the requester's own notifications-muted flag of one of its rooms.
class SetRoomNotificationsMutedRequest : public Request
{
public:
    SetRoomNotificationsMutedRequest(); // the null request
    SetRoomNotificationsMutedRequest(quint32 requestId, qint64 roomId, bool isRoomNotificationsMuted);

    qint64 roomId() const { return m_roomId; }
    bool isRoomNotificationsMuted() const { return m_isRoomNotificationsMuted; }

    static SetRoomNotificationsMutedRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    bool m_isRoomNotificationsMuted = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomNotificationsMutedRequest)

// Confirms the flag, or carries why it was refused.
class SetRoomNotificationsMutedResponse : public Response
{
public:
    SetRoomNotificationsMutedResponse(); // the null response
    SetRoomNotificationsMutedResponse(quint32 requestId, const ResponseError &error);

    static SetRoomNotificationsMutedResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomNotificationsMutedResponse)

} // namespace client_server_protocol
