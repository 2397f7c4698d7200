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
public:
    SetUserPictureRequest(); // the null request
    SetUserPictureRequest(quint32 requestId, qint64 userId, const QByteArray &userPictureData,
                          const UserPictureProperties &userPictureProperties);

    qint64 userId() const { return m_userId; }
    const QByteArray &userPictureData() const { return m_userPictureData; }
    const UserPictureProperties &userPictureProperties() const { return m_userPictureProperties; }

    static SetUserPictureRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The image by its size only.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    QByteArray m_userPictureData;
    UserPictureProperties m_userPictureProperties;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPictureRequest)

// Confirms a picture change, or carries why it was refused.
class SetUserPictureResponse : public Response
{
public:
    SetUserPictureResponse(); // the null response
    SetUserPictureResponse(quint32 requestId, const ResponseError &error);

    static SetUserPictureResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPictureResponse)

} // namespace client_server_protocol
