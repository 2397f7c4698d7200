#include "request_dispatch.h"

#include "network_message_type.h"
#include "peer_log_limiter.h"
#include "request.h"
#include "request_turns.h"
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

QString loginRequiredText(const QString &messageText)
{
    return QStringLiteral("You need to login first to perform this action: ") + messageText;
}

bool admitRequesterLine(qint64 userId, const QHostAddress &peer, const client_server_protocol::NetworkMessageType &type)
{
    QString sender;
    if (userId != -1)
        sender = QStringLiteral("userId=") + QString::number(userId);
    else if (peer.isNull())
        sender = QStringLiteral("a client not logged in");
    else
        // An address costs nothing to make: a peer with a network of them is one sender, as he is one owner.
        sender = QString::fromLatin1(RequestTurns::addressOwner(peer));
    // The limiter copies the kind into its key.
    return PeerLogLimiter::instance().admit(sender, type.name().toLatin1().constData());
}
