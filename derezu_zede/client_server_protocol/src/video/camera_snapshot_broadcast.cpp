/*
 * Generates the snapshot broadcast's codec from the field list in its header.
 */
#include "camera_snapshot_broadcast.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CameraSnapshotBroadcast)

} // namespace client_server_protocol
