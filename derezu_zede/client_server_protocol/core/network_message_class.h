#pragma once

// How a message class makes itself known to the codec, to clone and to the error-response factory.
//
// Right after the class declaration, inside namespace client_server_protocol, its header states
//
//   TESMAR_NETWORK_MESSAGE_CLASS(LogoutRequest)
//
// where the class name is the name of its message type in NetworkMessageType. Every header below the src
// folder of this library is included by the dispatch code, so that line is the class's only registration.
// A registered class provides `static Class fromArgs(const ArgList &)` and a copy constructor; a response
// that the error-response factory builds also provides `Class(quint32 requestId, const ResponseError &)`.

#include "network_message_type.h"

namespace client_server_protocol {

// The message class of a type; void until a class registers for it.
template <NetworkMessageType::Value Type>
struct NetworkMessageClass
{
    using Class = void;
};

} // namespace client_server_protocol

#define TESMAR_NETWORK_MESSAGE_CLASS(ClassName)                                                                        \
    template <>                                                                                                        \
    struct NetworkMessageClass<NetworkMessageType::ClassName>                                                          \
    {                                                                                                                  \
        using Class = ClassName;                                                                                       \
    };
