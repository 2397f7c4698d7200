#pragma once

// The common shape of this group's synchronous handlers: a copy of the request and handle() answering it.

#include "request_handler.h"

namespace network_message_processor_impl {

template <class Request>
class RoomGroupRequestHandler : public RequestHandler
{
public:
    using RequestType = Request;

    explicit RoomGroupRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    RequestType m_request;
};

} // namespace network_message_processor_impl

// Declares the handler class of one request of this group; the class defines handle() in its source file.
#define TESMAR_ROOM_GROUP_HANDLER(RequestClass)                                                                        \
    class RequestClass##Handler : public RoomGroupRequestHandler<client_server_protocol::RequestClass>                 \
    {                                                                                                                  \
    public:                                                                                                            \
        using RoomGroupRequestHandler::RoomGroupRequestHandler;                                                        \
                                                                                                                       \
    protected:                                                                                                         \
        client_server_protocol::Response *handle() override;                                                           \
    };
