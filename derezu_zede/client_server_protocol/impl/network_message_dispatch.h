#pragma once

// The selections over the message type that need every message class: decoding arguments into the class of
// a type, copying a message as its class, and the error response that answers a refused request.

#include "arg_list.h"
#include "network_message_type.h"

#include <QSharedPointer>

namespace client_server_protocol {
class NetworkMessage;
class Response;
class ResponseError;
} // namespace client_server_protocol

namespace client_server_protocol_impl {

class NetworkMessageDispatch
{
public:
    // The type's fromArgs result on the heap, or null (logged) when it is null or the type has no class.
    static client_server_protocol::NetworkMessage *decode(client_server_protocol::NetworkMessageType type,
                                                          const ArgList &args);
    // A copy of the message as the class its type names, or null (logged) for a type without a class.
    static client_server_protocol::NetworkMessage *clone(const client_server_protocol::NetworkMessage &message);
    // The error form of the response that answers the request's type; null when it has none.
    static QSharedPointer<client_server_protocol::Response> errorResponse(
        client_server_protocol::NetworkMessageType requestType, quint32 requestId,
        const client_server_protocol::ResponseError &error);
    // A response of the type carrying the request id and the error; null when the type is no response.
    static QSharedPointer<client_server_protocol::Response> errorResponseOfType(
        client_server_protocol::NetworkMessageType responseType, quint32 requestId,
        const client_server_protocol::ResponseError &error);
    // The type of the response that answers a request type: "XRequest" is answered by "XResponse". Unknown for a
    // type that is no request with a class, or whose response has no class.
    static client_server_protocol::NetworkMessageType responseTypeOf(
        client_server_protocol::NetworkMessageType requestType);
    // Whether a message class has registered for the type.
    static bool hasMessageClass(client_server_protocol::NetworkMessageType type);
};

} // namespace client_server_protocol_impl
