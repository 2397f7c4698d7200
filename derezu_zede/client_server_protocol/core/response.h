#pragma once

#include "network_message.h"
#include "response_error.h"

#include <QSharedPointer>

namespace client_server_protocol {

class Request;

// A message that answers a request: the id of that request and the error, if any.
class Response : public NetworkMessage
{
public:
    bool isRequest() const override;
    bool isResponse() const override;
    QString toString() const override;

    quint32 requestId() const { return m_requestId; }
    const ResponseError &error() const { return m_error; }

    // The failure answer to a refused request: a response of the type that answers it, carrying the request's
    // id and the error; null for request types that have no such response.
    static QSharedPointer<Response> createErrorResponse(const Request &request, const ResponseError &error);
    static QSharedPointer<Response> createErrorResponse(NetworkMessageType requestType, quint32 requestId,
                                                        const ResponseError &error);
    // The answer to a request of the type that failed while it was carried out: the request's own response
    // ("XRequest" is answered by "XResponse") with the request id and the error; null when that response carries
    // no error, or the type has none. Unlike createErrorResponse, whose types are the ones a refusal is answered
    // with, this covers every request whose response can tell a failure.
    static QSharedPointer<Response> createFailureResponse(NetworkMessageType requestType, quint32 requestId,
                                                          const ResponseError &error);
    // This answer's failure form: a response of its type to the same request, carrying the error and no data (but
    // what a class repeats in every form of its answer, such as a user's or an attachment's id, which it keeps in
    // its own override); null when the type carries no error.
    virtual QSharedPointer<Response> withError(const ResponseError &error) const;

protected:
    // The null response.
    explicit Response(NetworkMessageType type);
    Response(NetworkMessageType type, quint32 requestId, const ResponseError &error);

private:
    quint32 m_requestId = 0;
    ResponseError m_error;
};

} // namespace client_server_protocol
