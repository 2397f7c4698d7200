/*
 * Serves login, logout, status and server health for the web API. Login, logout and health turn
 * the HTTP call into a protocol request in createRequest, and the response comes back through
 * hooks that shape the JSON; status skips this and answers from start. Login adds a gate:
 * startRequest asks the server's LoginThrottle first and goes on, waits or refuses. The user name
 * and address it stores there are what pausedAnswer later reads, so startRequest has to run before
 * any paused answer is built.
 */
#include "handlers/session_json_request_handlers.h"

#include "request_context/tesmar_http_request_context.h"
#include "request_context/tesmar_user_session_id_cookie.h"

#include "client_type.h"
#include "http_request.h"
#include "http_request_context.h"
#include "login_request.h"
#include "login_response.h"
#include "login_throttle.h"
#include "logout_request.h"
#include "network_message_processor.h"
#include "server_health_request.h"
#include "server_health_response.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

using client_server_protocol::LoginRequest;
using client_server_protocol::LoginResponse;
using client_server_protocol::LogoutRequest;
using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::ServerHealthRequest;
using client_server_protocol::ServerHealthResponse;

namespace http_request_processor_impl {

// The route is built on the first call and shared afterwards. The pattern is anchored at both
// ends, so a longer path such as login/x does not match.
const WebApiRoute &PostLoginJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^login$"));
    return route;
}

// Returns null when the body or one of the two members cannot be read, so no login is attempted
// with half of the credentials.
std::unique_ptr<Request> PostLoginJsonRequestHandler::createRequest()
{
    QJsonObject body;
    QString userName;
    QString password;
    // Evaluated left to right: the members are looked up only once jsonBody has filled body.
    if (!jsonBody(&body) || !jsonString(body, QStringLiteral("userName"), &userName)
        || !jsonString(body, QStringLiteral("password"), &password))
        return nullptr;
    // The login takes its id from nextRequestId, where the logout and health requests below pass
    // 0.
    return std::make_unique<LoginRequest>(Request::nextRequestId(), userName, password, ClientType::Web, QString(),
                                          false);
}

// Ends in one of three ways: the login goes on to the base class, is parked until a check slot
// frees up, or is answered as paused after a delay.
void PostLoginJsonRequestHandler::startRequest(const Request &request)
{
    // The framed login refuses a locked-out login with the answer of a wrong password, which its clients know; a
    // person at a browser needs to be told to wait instead, so the web login asks the throttle first. Known and
    // unknown names are counted and paused alike, so the answer tells nothing about which names exist.
    const QString userName = static_cast<const LoginRequest &>(request).userName();
    // The parameter hides the member function request(), hence this->. Without an HTTP request or
    // a socket the throttle is asked with a null address.
    QTcpSocket *socket = this->request() ? this->request()->tcpSocket() : nullptr;
    const QHostAddress address = socket ? socket->peerAddress() : QHostAddress();
    // Stored because pausedAnswer runs later, from a timer or from handleResponse, when this
    // call's locals are gone.
    m_userName = userName;
    m_address = address;
    LoginThrottle *throttle = LoginThrottle::of(server());
    m_throttle = throttle;
    switch (throttle->checkAdmission(userName, address)) {
    // The base version is named explicitly; calling the override here would ask the throttle for
    // admission a second time.
    case LoginThrottle::CheckAdmission::Reserved:
        JsonRequestHandler::startRequest(request);
        return;
    // The lambda holds its own copy of the login, as the reference may not outlive this call. The
    // retry enters through this override, so it is admitted, parked or refused afresh.
    case LoginThrottle::CheckAdmission::Full:
        // Asked again once a check from the address ends: the failures it may record can pause this login too.
        throttle->waitForCheckRelease(
            address, this, [this, login = static_cast<const LoginRequest &>(request)] { startRequest(login); });
        return;
    case LoginThrottle::CheckAdmission::LockedOut:
        break;
    }
    const qint64 lockoutMsec = throttle->lockoutRemainingMsec(userName, address);
    // The seconds are rounded up, so a short rest is not logged as 0: 1 ms gives 1 s, 1500 ms
    // gives 2 s and 2000 ms stays 2 s.
    qWarning().noquote() << "The login of user" << QStringLiteral("\"%1\"").arg(LoginThrottle::shownName(userName))
                         << "from" << address.toString()
                         << "through the web API is refused without a password check: locked out by failed"
                            " logins for another"
                         << (lockoutMsec + 999) / 1000 << "s";
    // Having this as its context, the timer is dropped if the handler is destroyed first. The
    // answer is built when the timer fires, so its remaining time already excludes the delay: a 10
    // s lock-out refused after 2 s reports about 8 s.
    QTimer::singleShot(throttle->refusalDelayMsec(), this, [this] { sendAndFinish(pausedAnswer()); });
}

// Asks the throttle anew at the moment of answering. If the throttle has gone with the server, the
// pause is reported as 0 ms and not as one of the whole address.
JsonResponse PostLoginJsonRequestHandler::pausedAnswer() const
{
    LoginThrottle *throttle = m_throttle.data();
    const qint64 remaining = throttle ? throttle->lockoutRemainingMsec(m_userName, m_address) : 0;
    const bool wholeAddress = throttle && throttle->addressLockedOut(m_address);
    return JsonResponse::loginsPaused(remaining, wholeAddress);
}

// Carries the user id alone; the session id travels in the cookie that onResponseCreated sets. A
// response of another type gives an empty object.
QJsonObject PostLoginJsonRequestHandler::responseToJson(const Response &response)
{
    const auto *loginResponse = dynamic_cast<const LoginResponse *>(&response);
    QJsonObject json;
    if (loginResponse)
        json.insert(QStringLiteral("userId"), loginResponse->userId());
    return json;
}

// The pause has to be tested before the status, or a paused login would fall into the 401 below
// and the person would be told the password is wrong.
JsonResponse PostLoginJsonRequestHandler::handleResponse(const Response &response)
{
    const auto *loginResponse = dynamic_cast<const LoginResponse *>(&response);
    // A pause found after this handler asked (the checks under way from the address ended in a lock-out) is a
    // pause all the same.
    if (loginResponse && loginResponse->error().isLoginsPaused())
        return pausedAnswer();
    // Any status but Success gets this one text, so the caller cannot tell an unknown name from a
    // wrong password.
    if (!loginResponse || loginResponse->status().value() != LoginResponseStatus::Success)
        return JsonResponse(401, QStringLiteral("The username or password is invalid."));
    return JsonResponse(responseToJson(response));
}

// Sets the session cookie before the base class handles the response. A login whose status is
// Success but which reports a storage failure gets no cookie.
void PostLoginJsonRequestHandler::onResponseCreated(Response *response)
{
    const auto *loginResponse = dynamic_cast<const LoginResponse *>(response);
    // Only a login that succeeded sets the cookie; a refused one leaves the browser's cookie as it is, since it
    // may hold a session that stands and the request may come from anyone.
    const bool isSuccess = loginResponse && loginResponse->status().value() == LoginResponseStatus::Success
                           && !response->error().isStorageFailure();
    TesmarHttpRequestContext *context = isSuccess ? requestContext() : nullptr;
    if (context)
        TesmarUserSessionIdCookie(loginResponse->userSessionId()).setTo(context->response());
    // Runs for a response of any outcome, not just for a login that succeeded.
    JsonRequestHandler::onResponseCreated(response);
}

const WebApiRoute &PostLogoutJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Post, QStringLiteral("^logout$"));
    return route;
}

// The request names no session; the one to end is that of the caller.
std::unique_ptr<Request> PostLogoutJsonRequestHandler::createRequest()
{
    return std::make_unique<LogoutRequest>(0);
}

const WebApiRoute &GetStatusJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^status$"));
    return route;
}

// Replaces start itself, so no protocol request is created and no response is awaited.
void GetStatusJsonRequestHandler::start()
{
    // Tells the processor of the caller although there is no message to process. Without a
    // processor this step is skipped and the answer is still sent.
    if (NetworkMessageProcessor *processor = networkMessageProcessor())
        processor->processWithoutMessage(Requester{userId(), userSessionId(), QByteArray()});
    sendAndFinish(JsonResponse(QJsonObject{{QStringLiteral("userId"), userId()}}));
}

const WebApiRoute &GetServerHealthJsonRequestHandler::route()
{
    static const WebApiRoute route(HttpRequestMethod::Get, QStringLiteral("^server-health$"));
    return route;
}

std::unique_ptr<Request> GetServerHealthJsonRequestHandler::createRequest()
{
    return std::make_unique<ServerHealthRequest>(0);
}

// A response of another type gives an empty object rather than a record of zeros.
QJsonObject GetServerHealthJsonRequestHandler::responseToJson(const Response &response)
{
    const auto *healthResponse = dynamic_cast<const ServerHealthResponse *>(&response);
    if (!healthResponse)
        return {};
    const ZureduDovadoHealth &health = healthResponse->zureduDovadoHealth();
    // The keys drop the units the getters name: uptime and timestamp are in milliseconds, disk and
    // RAM sizes in bytes, CPU usages in percent. The versions come from the response, not from the
    // health record.
    return QJsonObject{
        {QStringLiteral("uptime"), health.serverUptimeInMillis()},
        {QStringLiteral("timestamp"), health.samplingTimestampInMillis()},
        {QStringLiteral("totalDiskSpace"), health.totalDiskSpaceInBytes()},
        {QStringLiteral("diskSpaceUsedByDatabase"), health.diskSpaceUsedByDatabaseInBytes()},
        {QStringLiteral("diskSpaceUsedByAttachments"), health.diskSpaceUsedByAttachmentsInBytes()},
        {QStringLiteral("totalRam"), health.totalRamInBytes()},
        {QStringLiteral("freeRam"), health.freeRamInBytes()},
        {QStringLiteral("ramUsedByCurrentProcess"), health.ramUsedByCurrentProcessInBytes()},
        {QStringLiteral("totalCpuUsage"), health.totalCpuUsageInPercents()},
        {QStringLiteral("cpuUsageByCurrentProcess"), health.cpuUsageByCurrentProcessInPercents()},
        {QStringLiteral("cpuUsageByMainThread"), health.cpuUsageByMainThreadInPercents()},
        {QStringLiteral("serverVersion"), healthResponse->zureduDovadoVersion()},
        {QStringLiteral("minProtocolVersion"), healthResponse->zureduDovadoMinProtocolVersion()},
        {QStringLiteral("maxProtocolVersion"), healthResponse->zureduDovadoMaxProtocolVersion()},
    };
}

} // namespace http_request_processor_impl
