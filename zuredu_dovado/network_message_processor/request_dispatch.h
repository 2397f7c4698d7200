#pragma once

#include "permission.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSharedPointer>
#include <QString>

class RequestHandler;
class TcpConnection;
class UserSession;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
class NetworkMessageType;
class Request;
class Response;
class ResponseError;
} // namespace client_server_protocol

// Who sends a message: a logged-in user with the session he sent it in, or nobody yet (user id -1).
struct Requester {
    qint64 userId = -1;
    QByteArray userSessionId;
    // The connection the message came on; empty for the web API.
    QByteArray connectionId;
};

// Whether one more log line about a message of this type from a client may be written now: a client repeats a
// refused or faulty request at will, so such lines come at most a few a minute per sender (the user, or for -1
// the network the message came from, as RequestTurns::addressOwner groups it) and type, then once with the count
// left out (PeerLogLimiter).
bool admitRequesterLine(qint64 userId, const QHostAddress &peer,
                        const client_server_protocol::NetworkMessageType &type);

// What a requester without a session (none, or one that ends) is told of a message that needs one.
// messageText: the message's toString.
QString loginRequiredText(const QString &messageText);

// Passes a permitted broadcast or command on to the clients it is for; the session is the sender's.
using RelayFunction = void (*)(const client_server_protocol::NetworkMessage &message, ZureduDovado *server,
                               UserSession *session, TcpConnection *connection);

// The answer carrying a refusal, for a request whose response type the error-response factory does not build.
using ErrorAnswerFunction = client_server_protocol::Response *(*)(quint32 requestId,
                                                                  const client_server_protocol::ResponseError &error);

// What one client message meets on its way in, in this order, the same for the framed protocol and the web API:
// a type served before login gets its handler whoever sends it; anything else needs a logged-in requester, then
// the grant of its permission rule, then its handler or its relay. A permitted message that neither answers (a
// request the server does not serve) comes back without one.
struct RequestDispatch {
    enum Outcome { PreLoginHandler, LoginRequired, Refused, Handler, Relay, NoHandler };

    Outcome outcome = NoHandler;
    // For the two handler outcomes: initialized for the requester, neither connected nor started.
    RequestHandler *handler = nullptr;
    // For Relay: the row's relay.
    RelayFunction relay = nullptr;
    // For Relay and Refused: what the row does for the sender whatever its rule decided; null for most rows.
    RelayFunction whateverTheVerdict = nullptr;
    // For Refused: the denial, and the rule's own wording of it when it has one.
    Permission permission = Permission::granted();
    QString wording;
    // For Handler and Relay: the rule granted with the answer limited to what the requester may see (a relay so
    // limited reaches nobody).
    bool isAnswerLimited = false;
    // For Refused: the row's own error answer when the error-response factory builds none for the type.
    ErrorAnswerFunction errorAnswer = nullptr;

    // For Refused: the text the requester reads.
    QString refusalText() const { return wording.isEmpty() ? permission.toString() : wording; }
    // For Refused: the request's answer carrying the refusal; null for a type answered by a server error event.
    QSharedPointer<client_server_protocol::Response>
    errorResponse(const client_server_protocol::Request &request) const;
};
