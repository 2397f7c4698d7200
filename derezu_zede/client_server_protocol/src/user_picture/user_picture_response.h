#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_picture.h"
#include "value_enum.h"

#include <QString>

namespace client_server_protocol {

struct UserPictureResponseStatusTraits {
    enum Value : qint8 { StatusNotFound = 0, StatusNotModified = 1, CreatedOrUpdated = 2 };
    static constexpr ValueEnumName names[] = {{StatusNotFound, "StatusNotFound"},
                                              {StatusNotModified, "StatusNotModified"},
                                              {CreatedOrUpdated, "CreatedOrUpdated"}};
    static constexpr Value catchAll = StatusNotModified;
    static constexpr const char *fromIntText = "Unexpected statusValue:";
};

// What became of a picture request: no stored picture, the client's copy is current, or the picture is sent.
class UserPictureResponseStatus : public ValueEnum<UserPictureResponseStatus, UserPictureResponseStatusTraits>
{
    using ValueEnum::ValueEnum;
};

// A user's picture, or why none is sent. It carries no error.
class UserPictureResponse : public Response
{
public:
    using Status = UserPictureResponseStatus;

    UserPictureResponse(); // the null response, with StatusNotModified
    UserPictureResponse(quint32 requestId, Status status, qint64 userId, const UserPicture &userPicture);

    Status status() const { return m_status; }
    qint64 userId() const { return m_userId; }
    // The null picture unless the status is CreatedOrUpdated.
    const UserPicture &userPicture() const { return m_userPicture; }

    // The status of a number; another number logs "Unexpected statusValue:" and gives StatusNotModified.
    static Status castToStatus(signed char statusValue);
    static QString displayName(Status status);

    static UserPictureResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    Status m_status;
    qint64 m_userId = 0;
    UserPicture m_userPicture;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPictureResponse)

} // namespace client_server_protocol
