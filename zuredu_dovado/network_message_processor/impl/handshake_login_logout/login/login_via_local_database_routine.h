#pragma once

#include <atomic>
#include <memory>

#include "login_request.h"
#include "login_response.h"
#include "login_response_status.h"
#include "password_store.h"
#include "user.h"

#include <QObject>

class UserSession;
class ZureduDovado;

namespace network_message_processor_impl {

// Checks a login against the local user table and finds or makes the user session. The password is checked on
// the password store's pool, so the answer comes on a later turn: done is emitted once, and the routine deletes
// itself after it. Main thread only.
class LoginViaLocalDatabaseRoutine : public QObject
{
    Q_OBJECT

public:
    LoginViaLocalDatabaseRoutine(const client_server_protocol::LoginRequest &request, ZureduDovado *server);

    void startAndDeleteLater();
    // For a login whose password the directory server has just accepted: the account's status decides alone.
    void startWithPasswordCheckedElsewhere();

    // With true, a login of an unknown name, of an account that is not active or has no usable password spends the
    // time of a real password check before its answer, so that the time does not tell which names exist. Before
    // startAndDeleteLater.
    void setHidesWhichNamesExist(bool hides) { m_hidesWhichNamesExist = hides; }

    // Whether the session done carried was made by this login rather than reused.
    bool hasCreatedUserSession() const { return m_hasCreatedUserSession; }
    // The login is given up (its connection closed): a password check not started yet is skipped, and the routine
    // reports nothing any more.
    void abandon() { m_isAbandoned->store(true); }

signals:
    void done(const client_server_protocol::LoginResponse &loginResponse, UserSession *userSessionOrNullptr);

private:
    // The client sends the password or, as older clients do, the hash the table is keyed on.
    static bool looksLikePasswordHash(const QString &password);

    // Why the account cannot log in whatever the password (no such user, not active); Success when it may.
    static LoginResponseStatus refusalOf(const User &user);
    // The requested account when it exists and is active; otherwise the null user, after finishing with the reason.
    User activeUserOrFinish();
    // Checks the candidates (the password's hash, then, for a password that may be a hash already, the password
    // itself) against the stored form; a refusal other than Success is the answer whatever the check finds.
    void checkPassword(const User &user, const QString &storedForm, const QString &candidateHash,
                       bool isLastCandidate, const LoginResponseStatus &refusal);
    void onPasswordMatched(qint64 userId, const QString &checkedStoredForm);
    UserSession *findOrCreateUserSession(qint64 userId);
    void finish(const LoginResponseStatus &status);
    void finish(UserSession *session);

    client_server_protocol::LoginRequest m_request;
    ZureduDovado *m_server;
    bool m_hasCreatedUserSession = false;
    bool m_hidesWhichNamesExist = false;
    std::shared_ptr<std::atomic<bool>> m_isAbandoned = std::make_shared<std::atomic<bool>>(false);
};

} // namespace network_message_processor_impl
