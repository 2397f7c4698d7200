#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_picture.h"

#include <QByteArray>

namespace client_server_protocol {

// Sets a user's picture; empty image data removes it.
class SetUserPictureRequest : public Request
{
    // The debug text shows the image by its size only.
#define SetUserPictureRequest_FIELDS(F)                                                                                \
    F(qint64, userId, {}, Value)                                                                                       \
    F(QByteArray, userPictureData, {}, Size)                                                                           \
    F(UserPictureProperties, userPictureProperties, {}, Text, Required, PackedWire<UserPictureProperties>)
    TESMAR_REQUEST_FIELDS(SetUserPictureRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPictureRequest)
TESMAR_ERROR_RESPONSE(SetUserPictureRequest, SetUserPictureResponse)

// Confirms a picture change, or carries why it was refused.
class SetUserPictureResponse : public Response
{
#define SetUserPictureResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserPictureResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPictureResponse)

} // namespace client_server_protocol
