#pragma once

#include "network_message_class.h"
#include "picture_response_status_traits.h"
#include "response.h"
#include "user_picture.h"
#include "value_enum.h"

#include <QString>

namespace client_server_protocol {

// What became of a picture request: no stored picture, the client's copy is current, or the picture is sent.
class UserPictureResponseStatus : public ValueEnum<UserPictureResponseStatus, PictureResponseStatusTraits>
{
    using ValueEnum::ValueEnum;
};

// A user's picture, or why none is sent. It carries no error.
class UserPictureResponse : public Response
{
public:
    using Status = UserPictureResponseStatus;

    // The status of a number; another number logs "Unexpected statusValue:" and gives StatusNotModified.
    static Status castToStatus(signed char statusValue);

    static QString displayName(Status status);

#define UserPictureResponse_FIELDS(F)                                                                                  \
    F(Status, status, {}, Labelled(Value, "displayName(m_status)"), Required, UserPictureStatusWire)                   \
    F(qint64, userId, {}, Value)                                                                                       \
    /* The null picture unless the status is CreatedOrUpdated. */                                                      \
    F(UserPicture, userPicture, {}, Text, Required, UserPictureWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UserPictureResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPictureResponse)

} // namespace client_server_protocol
