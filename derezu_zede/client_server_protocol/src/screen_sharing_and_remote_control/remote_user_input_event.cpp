#include "remote_user_input_event.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The input travels as it came; the logs see its size only.
struct EventDataWire : MessageWire<QByteArray> {
    static QString text(const QByteArray &value) { return QStringLiteral("QByteArray[size=%1]").arg(value.size()); }
};

} // namespace

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RemoteUserInputEvent)

} // namespace client_server_protocol
