#include "request_dispatch.h"

#include "request.h"
#include "response.h"
#include "response_error.h"

using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;

QSharedPointer<Response> RequestDispatch::errorResponse(const Request &request) const
{
    const ResponseError error(refusalText());
    if (errorAnswer)
        return QSharedPointer<Response>(errorAnswer(request.requestId(), error));
    return Response::createErrorResponse(request, error);
}
