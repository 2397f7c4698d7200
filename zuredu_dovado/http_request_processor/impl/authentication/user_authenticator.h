#pragma once

#include "authentication/user_authentication_result.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class HttpRequest;
class ZureduDovado;

namespace http_request_processor_impl {

class BasicLoginThrottle;

// Decides who the caller of a web API request is: an "Authorization" header with the scheme Bearer (a user
// session id or a web API access token, hexadecimal) or Basic (user name and password), or, without such a
// header, the session cookie of a browser login.
//
// Basic passwords are checked on the password store's pool, so that answer comes on a later turn; a credential
// that passed is remembered for kRememberMsec, under a keyed hash of it (never the password itself), so that a
// client sending it with every call does not pay for the slow hash each time. Failed Basic checks count in the
// login throttle, and their answers wait while the throttle delays the account; while it locks them out they are
// answered 429 with "Retry-After", after a delay and without a check. An unknown name costs the same check as a
// known one, and an account that may not log in fails as a wrong password does, whatever the password, so that no
// answer tells a right password from a wrong one; a name longer than any account's is refused without a check.
// Secrets reach the log only by their length. Main thread only.
class UserAuthenticator : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const UserAuthenticationResult &result)>;

    static constexpr qint64 kRememberMsec = 5 * 60 * 1000;
    static constexpr int kMaxRemembered = 4096;

    UserAuthenticator(ZureduDovado *server, QObject *parent);
    ~UserAuthenticator() override;

    // Bearer and cookie credentials are answered before this returns; Basic ones after the password check. done
    // runs on the main thread, never once `context` is destroyed.
    void authenticate(const HttpRequest *request, QObject *context, Done done);

    UserAuthenticationResult authenticateBearer(const QString &token);
    // The answer authenticate would give the request now, for a caller who passed with the credential and no
    // longer stands (RequesterCredential::standsNow): his cookie, Bearer or token refused as they are now, Basic
    // credentials refused as a wrong password, without a new check.
    UserAuthenticationResult refusalNow(const HttpRequest *request, const RequesterCredential &credential);
    // 401: the session a browser logged in with has ended.
    static UserAuthenticationResult sessionEnded();
    void authenticateBasic(const QString &credentials, const QHostAddress &peerAddress, QObject *context,
                           Done done);

    // Not owned; without one, failed Basic checks are not counted.
    void setLoginThrottle(BasicLoginThrottle *throttle) { m_throttle = throttle; }

    // For tests: the clock of the remembered checks (a monotonic one by default), and how many are held.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    qsizetype rememberedCount() const { return m_remembered.size(); }

private:
    struct RememberedCheck
    {
        qint64 userId = -1;
        QString storedPasswordForm;
        qint64 expiresAt = 0;
    };

    // The answer to cookie and Bearer credentials and to a malformed header, decided at once; none for Basic ones.
    std::optional<UserAuthenticationResult> authenticateAtOnce(const HttpRequest *request);
    // Answers, after the throttle's delay, that logins from the address are paused.
    void refuseLockedOut(const QString &userName, const QHostAddress &peerAddress, QObject *context, Done done);
    // Reserves the check in the throttle (or waits until it may, or refuses it locked out) and runs it.
    void startBasicCheck(const QString &userName, const QString &password, const QByteArray &credentialKey,
                         const QHostAddress &peerAddress, QObject *context, Done done);
    // With a check reserved: the password's check, its outcome counted, the reservation released.
    void checkBasicPassword(const QString &userName, const QString &password, const QByteArray &credentialKey,
                            const QHostAddress &peerAddress, QObject *context, const Done &done);
    UserAuthenticationResult basicRefusal() const;
    QByteArray credentialKey(const QByteArray &credentials) const;
    void remember(const QByteArray &credentialKey, const User &user);

    ZureduDovado *m_server;
    BasicLoginThrottle *m_throttle = nullptr;
    std::function<qint64()> m_clock;
    QByteArray m_credentialKeySecret;
    QHash<QByteArray, RememberedCheck> m_remembered;
};

} // namespace http_request_processor_impl
