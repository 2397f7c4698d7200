#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

RequestHandler *createCallRequestHandler(const client_server_protocol::Request &request)
{
    switch (request.type().value()) {
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
