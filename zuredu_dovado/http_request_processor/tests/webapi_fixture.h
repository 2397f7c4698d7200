#pragma once

// A real server with the web API in front of it as the web request processor puts it there: the kit's HTTP
// server receives the listener's HTTP sockets (plain or TLS on the server's one port), its requests go to the API
// dispatch, whose handlers run through the network message processor. Clients are Qt's network access manager
// over TLS and, where a test says so, curl.

#include "processor_fixture.h"

#include "authentication/basic_login_throttle.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

namespace http_request_processor_impl {
class TesmarHttpServer;
class UserAuthenticator;
class WebApiDispatcher;
} // namespace http_request_processor_impl

// Records what Basic authentication tells the throttle, locks out whom a test says and delays (by 1 ms) whom a
// test says.
class RecordingLoginThrottle : public http_request_processor_impl::BasicLoginThrottle
{
public:
    Admission reserveCheck(const QString &userName, const QHostAddress &) override
    {
        return lockedOut.contains(userName) ? Admission::LockedOut : Admission::Reserved;
    }
    void releaseCheck(const QString &, const QHostAddress &) override { }
    void waitForCheckRelease(const QHostAddress &, QObject *, std::function<void()>) override { }
    qint64 lockoutRemainingMsec(const QString &userName, const QHostAddress &) override
    {
        return lockedOut.contains(userName) ? 60000 : 0;
    }
    // Only accounts are locked out here, never a whole address.
    bool addressLockedOut(const QHostAddress &) override { return false; }
    int accountDelayMsec(const QString &userName) override { return delayed.contains(userName) ? 1 : 0; }
    void recordFailure(const QString &userName, const QHostAddress &address) override
    {
        failures.append(userName);
        lastAddress = address;
    }
    void recordSuccess(const QString &userName, const QHostAddress &) override { successes.append(userName); }
    int refusalDelayMsec() const override { return 0; }

    QStringList lockedOut;
    QStringList delayed;
    QStringList failures;
    QStringList successes;
    QHostAddress lastAddress;
};

class WebApiFixture : public ProcessorFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    struct Reply
    {
        int status = 0; // 0: no HTTP answer (connection closed or aborted)
        QJsonObject json;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    Reply call(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray(),
               const Headers &headers = {});
    Reply get(const QString &path, const Headers &headers = {}) { return call("GET", path, {}, headers); }
    Reply post(const QString &path, const QJsonObject &body, const Headers &headers = {});

    // An active user with the password, stored in its slow hashed form.
    qint64 addUser(const QString &userName, const QString &password, bool isAdmin = false,
                   UserStatus::Value status = UserStatus::Active);
    void setUserStatus(qint64 userId, UserStatus::Value status);
    // A web session of the user and the headers that present it as the session cookie (sent, as a browser sends
    // it, from a page of the server: with the server's origin) or a Bearer.
    QByteArray newSessionId(qint64 userId);
    Headers cookie(const QByteArray &userSessionId) const;
    static Headers bearer(const QByteArray &secret);
    static Headers basic(const QString &userName, const QString &password);

    // Runs curl against the server with the arguments (the URL's path is appended to the base); its exit code.
    int curl(const QStringList &arguments, QByteArray *output);
    QString baseUrl() const;

    http_request_processor_impl::TesmarHttpServer *m_httpServer = nullptr;
    http_request_processor_impl::UserAuthenticator *m_authenticator = nullptr;
    http_request_processor_impl::WebApiDispatcher *m_dispatcher = nullptr;
    RecordingLoginThrottle m_throttle;
    QNetworkAccessManager *m_network = nullptr;
};

// Ann and bob, members of the room "team", and carol, who is in no room, all with the password kPassword; ann is
// signed in with a web session.
class WebApiTeamFixture : public WebApiFixture
{
protected:
    static inline const QString kPassword = QStringLiteral("correct horse");

    void SetUp() override;

    qint64 m_ann = 0, m_bob = 0, m_carol = 0, m_room = 0;
    Headers m_annSession;
};
