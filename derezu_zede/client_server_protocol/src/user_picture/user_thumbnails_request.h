#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the thumbnails of a set of users' pictures.
class UserThumbnailsRequest : public Request
{
#define UserThumbnailsRequest_FIELDS(F) F(FlatSet<qint64>, userIds, {}, Size)
    TESMAR_REQUEST_FIELDS(UserThumbnailsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserThumbnailsRequest)

} // namespace client_server_protocol
