#pragma once

#include "request_handler.h"

#include "login_request.h"
#include "login_response.h"
#include "login_response_status.h"

#include <QHostAddress>
#include <QPointer>

class LoginThrottle;
class UserSession;

namespace network_message_processor_impl {

class LoginLine;
class LoginViaDirectoryServerRoutine;
class LoginViaLocalDatabaseRoutine;

// A login: refused at once on a connection that already serves a live session and, after a delay, while the
// peer address or the account from that address is locked out by failed logins (LoginResponse::pausedRefusal);
// delayed while the account has failed often from anywhere; otherwise checked by a login routine, answered when the
// check completes, and the connection bound to the session the routine found or made once the turn commits. A turn
// that rolls back ends the session the login made, and its client is told of the storage failure. Without a
// connection (the web API) only the answer is produced, and the address is the one the web API gave.
//
// A connection has one login under way at a time: the next waits until this one is answered. The check is reserved
// in the login throttle from its start to its outcome; while the checks under way from the address take every
// failure left before a lock-out, the login waits for one of them to end. A check whose connection closes is given
// up, a directory login with its directory connections.
class LoginRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::LoginRequest;

    explicit LoginRequestHandler(const RequestType &request);
    ~LoginRequestHandler() override;

    void startAndDeleteLater() override;

private slots:
    void chooseRoutine();
    void startRoutine();
    void onRoutineDone(const client_server_protocol::LoginResponse &loginResponse, UserSession *userSessionOrNullptr);
    // The connection went away while a routine waited for or ran its check.
    void onConnectionClosedDuringCheck();

private:
    // Gives back the check reserved in the throttle and the connection's place, each once.
    void releaseCheck();
    void leaveConnectionLine();
    // False, after answering, when the connection has closed or is bound to a session meanwhile.
    bool mayGoOn();
    void countOutcome(const LoginResponseStatus &status);
    // Whether the session can still be bound: not when the connection closed or was bound during the check, and
    // then a session made for it is ended again. Always true without a connection.
    bool mayBindAfterwards(UserSession *session) const;
    void answer(const client_server_protocol::LoginResponse &loginResponse);
    void answerFailure(const LoginResponseStatus &status);
    // The account and the peer address, for the log.
    QString requester() const;

    RequestType m_request;
    QHostAddress m_requesterAddress;
    QPointer<LoginViaLocalDatabaseRoutine> m_routine;
    QPointer<LoginViaDirectoryServerRoutine> m_directoryRoutine;
    bool m_isDirectoryLogin = false;
    bool m_isRoutineDone = false;
    // Held until the answer; both go with the server, which may go first.
    QPointer<LoginThrottle> m_reservedIn;
    QPointer<LoginLine> m_connectionLine;
};

} // namespace network_message_processor_impl
