#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A still picture of a user's camera, relayed as received to the other clients; the server never looks
// into the image.
class CameraSnapshotBroadcast : public NetworkMessage
{
public:
    CameraSnapshotBroadcast(); // the null broadcast
    CameraSnapshotBroadcast(qint64 userId, const QByteArray &cameraSnapshotImageData);

    qint64 userId() const { return m_userId; }
    const QByteArray &cameraSnapshotImageData() const { return m_cameraSnapshotImageData; }

    static CameraSnapshotBroadcast fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    QByteArray m_cameraSnapshotImageData;
};

TESMAR_NETWORK_MESSAGE_CLASS(CameraSnapshotBroadcast)

} // namespace client_server_protocol
