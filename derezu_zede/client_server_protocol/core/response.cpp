/*
 * Ties an answer to its request by id and builds the failed forms of answers. The static functions
 * and withError all end in NetworkMessageDispatch, which picks the concrete class; they differ in
 * how the response type is found. createErrorResponse hands over the request type,
 * createFailureResponse maps it to a response type first, and withError uses the type of the
 * answer it is called on.
 */
#include "response.h"

#include "network_message_dispatch.h"
#include "request.h"
#include "to_string_builder.h"

namespace client_server_protocol {

Response::Response(NetworkMessageType type)
    : NetworkMessage(type, true)
{
}

Response::Response(NetworkMessageType type, quint32 requestId, const ResponseError &error)
    : NetworkMessage(type, false)
    , m_requestId(requestId)
    , m_error(error)
{
}

bool Response::isRequest() const
{
    return false;
}

bool Response::isResponse() const
{
    return true;
}

QString Response::toString() const
{
    ToStringBuilder builder(QStringLiteral("Response"));
    builder.addBool(QStringLiteral("m_isNull"), isNull());
    builder.add(QStringLiteral("m_requestId"), QString::number(m_requestId));
    builder.add(QStringLiteral("m_error.toString()"), m_error.toString());
    return builder.toString();
}

QSharedPointer<Response> Response::createErrorResponse(const Request &request, const ResponseError &error)
{
    return createErrorResponse(request.type(), request.requestId(), error);
}

QSharedPointer<Response> Response::createErrorResponse(NetworkMessageType requestType, quint32 requestId,
                                                       const ResponseError &error)
{
    return client_server_protocol_impl::NetworkMessageDispatch::errorResponse(requestType, requestId, error);
}

QSharedPointer<Response> Response::createFailureResponse(NetworkMessageType requestType, quint32 requestId,
                                                        const ResponseError &error)
{
    const NetworkMessageType responseType =
        client_server_protocol_impl::NetworkMessageDispatch::responseTypeOf(requestType);
    // Unknown means that the request type has no response of its own. The caller then gets a null
    // pointer, so the result must be tested before use.
    if (responseType == NetworkMessageType::Unknown)
        return {};
    return client_server_protocol_impl::NetworkMessageDispatch::errorResponseOfType(responseType, requestId, error);
}

QSharedPointer<Response> Response::withError(const ResponseError &error) const
{
    // type() is already a response type here, so it goes in without the responseTypeOf step that
    // createFailureResponse needs. The request id is carried over so that the client can still
    // match the answer.
    return client_server_protocol_impl::NetworkMessageDispatch::errorResponseOfType(type(), m_requestId, error);
}

} // namespace client_server_protocol
