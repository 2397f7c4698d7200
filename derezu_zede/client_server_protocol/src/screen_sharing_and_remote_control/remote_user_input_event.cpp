#include "remote_user_input_event.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The input travels as it came; the logs see its size only.
struct EventDataWire : MessageWire<QByteArray> {
    static QString text(const QByteArray &value) { return QStringLiteral("QByteArray[size=%1]").arg(value.size()); }
};

} // namespace

RemoteUserInputEvent::RemoteUserInputEvent()
    : NetworkMessage(NetworkMessageType::RemoteUserInputEvent, true)
{
}

RemoteUserInputEvent::RemoteUserInputEvent(qint64 roomId, qint64 masterUserId, qint64 slaveUserId,
                                           const QByteArray &eventData)
    : NetworkMessage(NetworkMessageType::RemoteUserInputEvent, false)
    , m_roomId(roomId)
    , m_masterUserId(masterUserId)
    , m_slaveUserId(slaveUserId)
    , m_eventData(eventData)
{
}

auto RemoteUserInputEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&RemoteUserInputEvent::m_roomId),
                         field<"m_masterUserId">(&RemoteUserInputEvent::m_masterUserId),
                         field<"m_slaveUserId">(&RemoteUserInputEvent::m_slaveUserId),
                         field<"m_eventData", EventDataWire>(&RemoteUserInputEvent::m_eventData));
}

TESMAR_MESSAGE_CODEC(RemoteUserInputEvent)

} // namespace client_server_protocol
