#pragma once

#include "network_message_class.h"
#include "picture_response_status_traits.h"
#include "response.h"
#include "room_picture.h"
#include "value_enum.h"

namespace client_server_protocol {

// What became of a room picture request: no stored picture, the client's copy is current, or the picture is sent.
class RoomPictureResponseStatus : public ValueEnum<RoomPictureResponseStatus, PictureResponseStatusTraits>
{
    using ValueEnum::ValueEnum;
};

// A room's picture, or why none is sent. It carries no error.
class RoomPictureResponse : public Response
{
public:
    using Status = RoomPictureResponseStatus;

#define RoomPictureResponse_FIELDS(F)                                                                                  \
    F(Status, status, {}, Value, Required, RoomPictureStatusWire)                                                      \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    /* The null picture unless the status is CreatedOrUpdated. */                                                      \
    F(RoomPicture, roomPicture, {}, Text, Required, RoomPictureWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(RoomPictureResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPictureResponse)

} // namespace client_server_protocol
