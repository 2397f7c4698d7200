#include "camera_snapshot_broadcast.h"

#include "message_fields.h"

namespace client_server_protocol {

CameraSnapshotBroadcast::CameraSnapshotBroadcast()
    : NetworkMessage(NetworkMessageType::CameraSnapshotBroadcast, true)
{
}

CameraSnapshotBroadcast::CameraSnapshotBroadcast(qint64 userId, const QByteArray &cameraSnapshotImageData)
    : NetworkMessage(NetworkMessageType::CameraSnapshotBroadcast, false)
    , m_userId(userId)
    , m_cameraSnapshotImageData(cameraSnapshotImageData)
{
}

auto CameraSnapshotBroadcast::wireFields()
{
    return messageFields(
        field<"m_userId">(&CameraSnapshotBroadcast::m_userId),
        field<"m_cameraSnapshotImageData.size()">(&CameraSnapshotBroadcast::m_cameraSnapshotImageData));
}

TESMAR_MESSAGE_CODEC(CameraSnapshotBroadcast)

} // namespace client_server_protocol
