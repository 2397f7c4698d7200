#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the requester's own archived flag of one of its rooms.
class SetRoomArchivedRequest : public Request
{
public:
    SetRoomArchivedRequest(); // the null request
    SetRoomArchivedRequest(quint32 requestId, qint64 roomId, bool isRoomArchived);

    qint64 roomId() const { return m_roomId; }
    bool isRoomArchived() const { return m_isRoomArchived; }

    static SetRoomArchivedRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    bool m_isRoomArchived = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomArchivedRequest)

// Confirms the flag, or carries why it was refused.
class SetRoomArchivedResponse : public Response
{
public:
    SetRoomArchivedResponse(); // the null response
    SetRoomArchivedResponse(quint32 requestId, const ResponseError &error);

    static SetRoomArchivedResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomArchivedResponse)

} // namespace client_server_protocol
