/*
 * Takes in sockets, gives each a handler and passes the handler's requests on through the server's
 * own signal. The virtual methods hold the default policy, which a subclass replaces: what session
 * and context objects are made, which heads are accepted and how discarded or refused answers
 * look. A table of open connections per peer address is kept in step by one call that adds and one
 * that removes.
 */
#include "http_server.h"

#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"
#include "http_session.h"
#include "http_session_pool.h"
#include "impl/server_socket_handler.h"

#include <QHostAddress>
#include <QTcpSocket>

HttpServer::HttpServer(QObject *parent)
    : QObject(parent), m_sessionPool(new HttpSessionPool(this)), m_waitForCompleteBody(true)
{
}

HttpServer::~HttpServer() = default;

ByteBudget &HttpServer::heldBodies()
{
    // Never destroyed: a request let go late in the process's end still gives its body's claim back.
    static ByteBudget *const budget =
        new ByteBudget(ByteBudget::memoryShare(kDefaultMaxHeldBodyBytes, 16), kDefaultMaxHeldBodyBytesPerOwner);
    return *budget;
}

int HttpServer::openConnectionCount() const
{
    int count = 0;
    for (int n : m_connectionsPerPeer)
        count += n;
    return count;
}

HttpRequestContext *HttpServer::createHttpRequestContext(HttpRequest *request)
{
    // The context becomes a child of this server and takes the request over as its own child.
    return new HttpRequestContext(this, request);
}

HttpSession *HttpServer::createHttpSession()
{
    return new HttpSession(nullptr);
}

void HttpServer::checkRequestHead(HttpRequest *request, HeadVerdictCallback decide)
{
    // The status sent when an override of acceptRequestHead refuses without setting one. The
    // decision is given before this method returns.
    HttpResponseStatusCode status = 400;
    if (acceptRequestHead(request, &status))
        decide(HttpRequestHeadVerdict::accept());
    else
        decide(HttpRequestHeadVerdict::refuse(status));
}

bool HttpServer::acceptRequestHead(HttpRequest *request, HttpResponseStatusCode *refusalStatus)
{
    Q_UNUSED(request);
    Q_UNUSED(refusalStatus);
    return true;
}

bool HttpServer::isDiscardedSuccess(const HttpResponse *response)
{
    // Redirections and 304 count as successes here; a null response does not.
    return response != nullptr && response->statusCode().value() < 400;
}

void HttpServer::replaceWithFailure(HttpResponse *response, HttpResponseStatusCode statusCode, const QByteArray &body)
{
    // A cookie set by the answer replaced names what did not happen (a session that was never stored); the browser
    // keeps the one it has.
    for (const char *name : {"Content-Type", "Content-Disposition", "Content-Range", "ETag", "Last-Modified",
                             "Cache-Control", "Location", "Set-Cookie"})
        response->headers().removeHeader(QString::fromLatin1(name));
    // Neither this nor the byte form of setMessageBody emits responseReady, so the response is
    // changed but not sent by this method.
    response->setStatusCode(statusCode);
    response->setMessageBody(body);
}

void HttpServer::failDiscardedResponse(HttpRequest *request, HttpResponse *response)
{
    Q_UNUSED(request);
    if (isDiscardedSuccess(response))
        replaceWithFailure(response, 503, QByteArray());
}

void HttpServer::describeRefusal(const HttpRequest *request, HttpResponse *response)
{
    Q_UNUSED(request);
    Q_UNUSED(response);
}

void HttpServer::handleIncomingConnection(QTcpSocket *socket)
{
    if (!socket)
        return;
    auto *handler = new http_server_core_impl::ServerSocketHandler(socket, this);
    connect(handler, &http_server_core_impl::ServerSocketHandler::httpRequest, this, &HttpServer::httpRequest);
}

bool HttpServer::addPeerConnection(const QString &peer)
{
    // The lookup creates an entry of 0 for a new peer. With a limit of 64, the 64th connection is
    // counted and the 65th is refused.
    int &count = m_connectionsPerPeer[peer];
    if (count >= m_maxConnectionsPerPeer) {
        // Only a limit of 0 or less refuses a peer whose count is 0; the entry just created is
        // removed so that refused peers do not fill the table.
        if (count == 0)
            m_connectionsPerPeer.remove(peer);
        return false;
    }
    ++count;
    return true;
}

void HttpServer::removePeerConnection(const QString &peer)
{
    const auto it = m_connectionsPerPeer.find(peer);
    if (it == m_connectionsPerPeer.end())
        return;
    // The entry goes with the peer's last connection, so the table holds only peers that have one
    // open. An unknown peer was already passed over above.
    if (--it.value() <= 0)
        m_connectionsPerPeer.erase(it);
}
