#pragma once

#include "permission.h"

#include <QByteArray>

class RequestHandler;

// Who sends a message: a logged-in user with the session he sent it in, or nobody yet (user id -1).
struct Requester {
    qint64 userId = -1;
    QByteArray userSessionId;
    // The connection the message came on; empty for the web API.
    QByteArray connectionId;
};

// What one client message meets on its way in, in this order, the same for the framed protocol and the web API:
// a type served before login gets its handler whoever sends it; anything else needs a logged-in requester, then
// the grant of its permission rule, then its handler. A permitted message that no handler answers (a relayed
// broadcast, a request the server does not serve) comes back without one.
struct RequestDispatch {
    enum Outcome { PreLoginHandler, LoginRequired, Refused, Handler, NoHandler };

    Outcome outcome = NoHandler;
    // For the two handler outcomes: initialized for the requester, neither connected nor started.
    RequestHandler *handler = nullptr;
    // For Refused: the denial.
    Permission permission = Permission::granted();
};
