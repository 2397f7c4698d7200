#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the requester's own pinned flag of one of its rooms.
class SetRoomPinnedRequest : public Request
{
public:
    SetRoomPinnedRequest(); // the null request
    SetRoomPinnedRequest(quint32 requestId, qint64 roomId, bool isRoomPinned);

    qint64 roomId() const { return m_roomId; }
    bool isRoomPinned() const { return m_isRoomPinned; }

    static SetRoomPinnedRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    bool m_isRoomPinned = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPinnedRequest)

// Confirms the flag, or carries why it was refused.
class SetRoomPinnedResponse : public Response
{
public:
    SetRoomPinnedResponse(); // the null response
    SetRoomPinnedResponse(quint32 requestId, const ResponseError &error);

    static SetRoomPinnedResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPinnedResponse)

} // namespace client_server_protocol
