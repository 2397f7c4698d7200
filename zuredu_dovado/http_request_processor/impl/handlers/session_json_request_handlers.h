#pragma once

#include "handlers/json_request_handler.h"
#include "routes/web_api_route.h"

#include <QHostAddress>
#include <QPointer>
#include <QString>

class LoginThrottle;

namespace http_request_processor_impl {

// POST login: the framed protocol's login with client type Web; the answer carries the user id and sets the
// session cookie (an empty one after a failed login, which clears the browser's cookie). While failed logins keep
// the caller's address, or the account from there, locked out, the login is answered 429 with "Retry-After" after
// the throttle's refusal delay, without a password check, whether this handler or the login behind it finds the
// pause.
class PostLoginJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    void startRequest(const client_server_protocol::Request &request) override;

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    QJsonObject responseToJson(const client_server_protocol::Response &response) override;
    JsonResponse handleResponse(const client_server_protocol::Response &response) override;
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    // 429 with the time the login stays paused.
    JsonResponse pausedAnswer() const;

    QString m_userName;
    QHostAddress m_address;
    // The throttle goes with the server, which may stop while an answer waits.
    QPointer<LoginThrottle> m_throttle;
};

// POST logout: ends the session the caller named (by cookie or Bearer session id).
class PostLogoutJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
};

// GET status: who the caller is, answered at once.
class GetStatusJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

    void start() override;
};

// GET server-health: the server's health record and versions.
class GetServerHealthJsonRequestHandler : public JsonRequestHandler
{
    Q_OBJECT

public:
    static const WebApiRoute &route();

protected:
    std::unique_ptr<client_server_protocol::Request> createRequest() override;
    QJsonObject responseToJson(const client_server_protocol::Response &response) override;
};

} // namespace http_request_processor_impl
