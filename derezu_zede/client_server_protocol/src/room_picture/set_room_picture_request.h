/*
 * Declares the request that changes a room's picture and the response that answers it. Each class
 * lists its fields in a macro, which the TESMAR line below it turns into members and which the
 * codec in the source file builds on too.
 */
#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_picture.h"

#include <QByteArray>

namespace client_server_protocol {

// Sets a room's picture; empty image data removes it.
class SetRoomPictureRequest : public Request
{
// The image appears in the text by its size only, so a log line never holds the picture itself.
#define SetRoomPictureRequest_FIELDS(F)                                                                                \
    F(qint64, roomId, {-1}, Labelled(Value, "roomId()"))                                                               \
    F(QByteArray, roomPictureData, {}, Labelled(Size, "roomPictureData().size()"))                                     \
    F(RoomPictureProperties, roomPictureProperties, {}, Labelled(Value, "roomPictureProperties()"), Required,          \
      PackedWire<RoomPictureProperties>)
    TESMAR_REQUEST_FIELDS(SetRoomPictureRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPictureRequest)

// Confirms a picture change, or carries why it was refused.
class SetRoomPictureResponse : public Response
{
#define SetRoomPictureResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetRoomPictureResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPictureResponse)

} // namespace client_server_protocol
