#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>
#include <QMap>

namespace client_server_protocol {

// One thumbnail (a small JPEG, empty when there is none) per requested user. It carries no error.
class UserThumbnailsResponse : public Response
{
public:
    UserThumbnailsResponse(); // the null response
    UserThumbnailsResponse(quint32 requestId, const QMap<qint64, QByteArray> &userThumbnails);

    // By user id.
    const QMap<qint64, QByteArray> &userThumbnails() const { return m_userThumbnails; }

    static UserThumbnailsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The number of thumbnails only.
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, QByteArray> m_userThumbnails;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserThumbnailsResponse)

} // namespace client_server_protocol
