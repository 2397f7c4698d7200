#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>
#include <QMap>

namespace client_server_protocol {

// The summary checksum (20-byte SHA-1) of every room of the requesting user, by room id; a room without text
// messages has the digest of empty input. It carries no error.
class TextMessageSummaryChecksumsResponse : public Response
{
public:
    using RoomIdToChecksumMap = QMap<qint64, QByteArray>;

#define TextMessageSummaryChecksumsResponse_FIELDS(F)                                                                  \
    F(RoomIdToChecksumMap, roomIdToChecksumMap, {}, Value, Required, RoomChecksumMapWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TextMessageSummaryChecksumsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageSummaryChecksumsResponse)

} // namespace client_server_protocol
