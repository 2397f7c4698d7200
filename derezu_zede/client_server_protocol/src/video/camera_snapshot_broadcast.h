#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A still picture of a user's camera, relayed as received to the other clients; the server never looks
// into the image.
class CameraSnapshotBroadcast : public NetworkMessage
{
#define CameraSnapshotBroadcast_FIELDS(F)                                                                              \
    F(qint64, userId, {}, Value)                                                                                       \
    F(QByteArray, cameraSnapshotImageData, {}, Size)
    TESMAR_EVENT_FIELDS(CameraSnapshotBroadcast)
};

TESMAR_NETWORK_MESSAGE_CLASS(CameraSnapshotBroadcast)

} // namespace client_server_protocol
