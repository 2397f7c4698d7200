#pragma once

#include "request_handler.h"

// Declares Name##Handler, the handler of client_server_protocol::Name that keeps a copy of the request and answers
// it synchronously in handle(). Such handlers add no signals or slots of their own.
#define TESMAR_SYNCHRONOUS_REQUEST_HANDLER(Name)                                                                       \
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
