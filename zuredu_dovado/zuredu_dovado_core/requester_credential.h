#pragma once

#include <QByteArray>
#include <QString>

class ZureduDovado;

// What a requester presented when his request arrived: the account, and the session, Basic credentials or access
// token that showed it was his. A request is judged where it arrives, and then it may wait (for its owner's turn, a
// pool's result, a throttle, a place among large answers, a body's parse). Whatever was true at arrival is never
// carried past such a wait: every step that reads, answers, sends or writes for the requester after one asks
// standsNow first, and a requester who no longer stands is answered as if his request had arrived now. This is the
// one rule; RequestHandler::admitsContinuation adds the request's own permission rule to it. Main thread only.
struct RequesterCredential {
    // -1 before login (the caller is an address): such a caller has no standing to lose.
    qint64 userId = -1;
    // The session bound to the connection or named by the cookie; empty for Basic credentials and access tokens.
    QByteArray userSessionId;
    // For Basic credentials: the stored password hash they matched at arrival; empty otherwise.
    QString passwordHash;
    // For a bearer token: the hash by which it was found; empty otherwise.
    QByteArray accessTokenHash;

    // Whether the requester stands now: his account exists and is active; the session he came with still serves
    // him (not ending: no logout, suspension, deletion, rename or password change since); the password his Basic
    // credentials matched is still his; the token he presented is still his and not expired.
    bool standsNow(ZureduDovado *server) const;
};
