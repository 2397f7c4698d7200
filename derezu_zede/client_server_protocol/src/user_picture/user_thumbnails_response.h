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
    using UserThumbnails = QMap<qint64, QByteArray>;

#define UserThumbnailsResponse_FIELDS(F)                                                                               \
    /* By user id. */                                                                                                  \
    F(UserThumbnails, userThumbnails, {}, Count, Required, ThumbnailsWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UserThumbnailsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserThumbnailsResponse)

} // namespace client_server_protocol
