#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QMap>

namespace client_server_protocol {

// Asks for the text messages of several rooms at once: per room id the smallest wanted message id.
class TextMessageBundleRequest : public Request
{
public:
    using RoomIdToMinTextMessageIdMap = QMap<qint64, qint64>;

#define TextMessageBundleRequest_FIELDS(F)                                                                             \
    F(RoomIdToMinTextMessageIdMap, roomIdToMinTextMessageIdMap, {}, Value, Required, RoomIdPairsWire)
    TESMAR_REQUEST_FIELDS(TextMessageBundleRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageBundleRequest)

} // namespace client_server_protocol
