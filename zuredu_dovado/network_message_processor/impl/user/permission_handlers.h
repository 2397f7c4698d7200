#pragma once

// The server's three basic permission sets, read by everyone and replaced whole by administrators, and a user's
// personal global permissions. A changed basic set is announced to every session by the server core; a changed
// user by the data-sync request of its account.

#include "request_handler.h"

#include "basic_global_permissions_request.h"
#include "basic_private_room_permissions_request.h"
#include "basic_public_room_permissions_request.h"
#include "set_basic_global_permissions_request.h"
#include "set_basic_private_room_permissions_request.h"
#include "set_basic_public_room_permissions_request.h"
#include "set_personal_global_permissions_request.h"

namespace network_message_processor_impl {

// Seven handlers of one shape: a copy of the request and a synchronous answer. They add no signals or slots of
// their own.
#define TESMAR_PERMISSION_HANDLER(Name)                                                                                \
    class Name##Handler : public RequestHandler                                                                        \
    {                                                                                                                  \
    public:                                                                                                            \
        using RequestType = client_server_protocol::Name;                                                              \
        explicit Name##Handler(const RequestType &request)                                                             \
            : m_request(request)                                                                                       \
        {                                                                                                              \
        }                                                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        client_server_protocol::Response *handle() override;                                                           \
                                                                                                                       \
    private:                                                                                                           \
        RequestType m_request;                                                                                         \
    };

TESMAR_PERMISSION_HANDLER(BasicGlobalPermissionsRequest)
TESMAR_PERMISSION_HANDLER(BasicPublicRoomPermissionsRequest)
TESMAR_PERMISSION_HANDLER(BasicPrivateRoomPermissionsRequest)
TESMAR_PERMISSION_HANDLER(SetBasicGlobalPermissionsRequest)
TESMAR_PERMISSION_HANDLER(SetBasicPublicRoomPermissionsRequest)
TESMAR_PERMISSION_HANDLER(SetBasicPrivateRoomPermissionsRequest)
// All seven values are replaced; the rest of the account stays.
TESMAR_PERMISSION_HANDLER(SetPersonalGlobalPermissionsRequest)

#undef TESMAR_PERMISSION_HANDLER

} // namespace network_message_processor_impl
