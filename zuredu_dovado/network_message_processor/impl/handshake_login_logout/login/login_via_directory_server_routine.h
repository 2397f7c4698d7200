#pragma once

#include "login_request.h"
#include "login_response.h"
#include "login_response_status.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class DirectoryServerSession;
class EngineEvent;
class UserSession;
class ZureduDovado;

namespace network_message_processor_impl {

class LoginLine;
class LoginViaLocalDatabaseRoutine;

// Checks a login against the directory server: binds with the service account, finds the user's entry by the
// login attribute, binds as that entry with the password sent, brings the entry into the local user table and
// lets the local routine find or make the session. The user name is taken in lower case throughout
// (DirectoryServerUserSynchronizerUtil::localUserName; the login throttle folds it further, as a directory
// compares it). A name that belongs to a local account (not from the directory), a name that is no valid local
// user name (answered as a wrong password), an account that may not log in (a wrong password too, whatever the
// password) and an empty password are refused before anything is asked of the directory. done is emitted once; the routine deletes itself after it. Main thread only.
//
// A few directory logins of all clients are under way at once (the rest wait in line), and each has a deadline for
// the whole of it, waiting included: a directory that answers slowly or drips its answer is given up as unavailable.
// Deleting the routine closes its directory connections.
class LoginViaDirectoryServerRoutine : public QObject
{
    Q_OBJECT

public:
    LoginViaDirectoryServerRoutine(const client_server_protocol::LoginRequest &request, ZureduDovado *server);
    ~LoginViaDirectoryServerRoutine() override;

    void startAndDeleteLater();

    // Whether the session done carried was made by this login rather than reused.
    bool hasCreatedUserSession() const;

    static constexpr int kMaxUnderWay = 8;
    static constexpr int kDeadlineMsec = 30000;

signals:
    void done(const client_server_protocol::LoginResponse &loginResponse, UserSession *userSessionOrNullptr);

private slots:
    void onDirectoryServerAdminSessionStateChanged();
    void onDirectoryServerUserSessionStateChanged();
    void onDirectoryServerUserSearchResultsStateChanged();
    void onEngineEvent(const EngineEvent &event);

private:
    // Whether a local account that is not from the directory holds the name.
    bool isLocalAccount() const;
    // Whether the account of the name exists and may not log in (suspended, or being deleted).
    bool isAccountThatMayNotLogIn() const;
    void startAdminSession();
    void handOver();
    void finish(const LoginResponseStatus &status);

    client_server_protocol::LoginRequest m_request; // with the user name in lower case
    ZureduDovado *m_server;
    DirectoryServerSession *m_adminSession = nullptr;
    DirectoryServerSession *m_userSession = nullptr;
    QPointer<LoginViaLocalDatabaseRoutine> m_localRoutine;
    bool m_hasCreatedUserSession = false;
    bool m_isFinished = false;
    // The place in the line of directory logins, once taken; the line goes with the server.
    QPointer<LoginLine> m_line;
    QTimer m_deadline;
};

} // namespace network_message_processor_impl
