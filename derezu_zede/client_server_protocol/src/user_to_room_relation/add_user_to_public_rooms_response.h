#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QList>

namespace client_server_protocol {

// The public rooms the user was added to, or an error with none.
class AddUserToPublicRoomsResponse : public Response
{
public:
    AddUserToPublicRoomsResponse(quint32 requestId, const ResponseError &error); // no rooms

#define AddUserToPublicRoomsResponse_FIELDS(F) F(QList<qint64>, userAddedToRoomIds, {}, Value)
    TESMAR_RESPONSE_FIELDS(AddUserToPublicRoomsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomsResponse)

} // namespace client_server_protocol
