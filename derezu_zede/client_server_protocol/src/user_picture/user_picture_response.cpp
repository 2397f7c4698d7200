#include "user_picture_response.h"

#include "message_fields.h"
#include "user_picture_wire.h"

namespace client_server_protocol {

namespace {

// The status travels as its number (a number outside the table fails the message) and prints by its name.
struct UserPictureStatusWire : MessageWire<UserPictureResponse::Status> {
    static QString text(UserPictureResponse::Status status) { return UserPictureResponse::displayName(status); }
};

} // namespace

UserPictureResponse::Status UserPictureResponse::castToStatus(signed char statusValue)
{
    return Status::fromInt(statusValue);
}

QString UserPictureResponse::displayName(Status status)
{
    return status.name();
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserPictureResponse, WithoutErrorSlot())

} // namespace client_server_protocol
