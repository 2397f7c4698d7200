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

UserPictureResponse::UserPictureResponse()
    : Response(NetworkMessageType::UserPictureResponse)
{
}

UserPictureResponse::UserPictureResponse(quint32 requestId, Status status, qint64 userId,
                                         const UserPicture &userPicture)
    : Response(NetworkMessageType::UserPictureResponse, requestId, ResponseError())
    , m_status(status)
    , m_userId(userId)
    , m_userPicture(userPicture)
{
}

UserPictureResponse::Status UserPictureResponse::castToStatus(signed char statusValue)
{
    return Status::fromInt(statusValue);
}

QString UserPictureResponse::displayName(Status status)
{
    return status.name();
}

auto UserPictureResponse::wireFields()
{
    using R = UserPictureResponse;
    return messageFields(WithoutErrorSlot(), field<"displayName(m_status)", UserPictureStatusWire>(&R::m_status),
                         field<"m_userId">(&R::m_userId),
                         field<"m_userPicture.toString()", UserPictureWire>(&R::m_userPicture));
}

TESMAR_MESSAGE_CODEC(UserPictureResponse)

} // namespace client_server_protocol
