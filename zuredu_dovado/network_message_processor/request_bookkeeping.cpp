/*
 * Turns the outcome of a dispatch into its side effects: at most one log line and a prolonged
 * session. afterDispatch chooses by outcome; the two outcomes served without a login return early
 * and leave the session alone, the others leave the switch and reach renewActivity. The timing
 * calls go straight to the statistician. Sessions, connections and users are looked up through the
 * server on each call, so no pointer to them is kept between messages.
 */
#include "request_bookkeeping.h"

#include "engine.h"
#include "network_message.h"
#include "network_message_statistician.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;

RequestBookkeeping::RequestBookkeeping(ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_statistician(new NetworkMessageStatistician(this))
{
    m_statistician->setObjectName(QStringLiteral("[TCP] NetworkMessageStatistician"));
}

void RequestBookkeeping::onProcessingStarted()
{
    m_statistician->onProcessingStarted();
}

void RequestBookkeeping::onProcessingFinished(const NetworkMessageType &type)
{
    m_statistician->onProcessingFinished(type);
}

void RequestBookkeeping::afterDispatch(const NetworkMessage &networkMessage, const Requester &requester,
                                       const RequestDispatch &dispatched) const
{
    // There is no default: an outcome added to the enum without a case here would go unlogged and
    // still renew the session.
    switch (dispatched.outcome) {
    case RequestDispatch::PreLoginHandler:
        return;
    case RequestDispatch::LoginRequired:
        logLoginRequired(networkMessage, requester);
        return;
    case RequestDispatch::Refused:
        // With a user id other than -1 admitRequesterLine does not look at the address, so a null
        // one is enough.
        if (admitRequesterLine(requester.userId, QHostAddress(), networkMessage.type()))
            logDenial(networkMessage, requester.userId, dispatched.permission);
        break;
    case RequestDispatch::Handler:
    case RequestDispatch::Relay:
    case RequestDispatch::NoHandler:
        break;
    }
    // A refused or unhandled message counts as activity too.
    renewActivity(requester);
}

void RequestBookkeeping::renewActivity(const Requester &requester) const
{
    if (requester.userSessionId.isEmpty())
        return;
    if (UserSession *session = m_server->userSessionPool()->findByUserSessionId(requester.userSessionId))
        session->userSessionExpirer()->prolong();
}

void RequestBookkeeping::logLoginRequired(const NetworkMessage &networkMessage, const Requester &requester) const
{
    // An empty connection id and a connection no longer in the pool both end in a null peer, which
    // is logged as an unknown address and shares one limiter sender.
    const TcpConnection *connection = requester.connectionId.isEmpty()
        ? nullptr
        : m_server->tcpConnectionPool()->findByConnectionId(requester.connectionId);
    const QHostAddress peer = connection ? connection->peerAddress() : QHostAddress();
    // -1 makes the limiter count by the peer's network instead of by user.
    if (!admitRequesterLine(-1, peer, networkMessage.type()))
        return;
    qInfo().noquote() << QStringLiteral("Login required, operation '%1', from %2")
                             .arg(networkMessage.type().name(),
                                  peer.isNull() ? QStringLiteral("an unknown address") : peer.toString());
}

void RequestBookkeeping::logDenial(const NetworkMessage &networkMessage, qint64 userId,
                                   const Permission &permission) const
{
    // afterDispatch asks the limiter before it calls this, so a repeat that is not logged costs no
    // user lookup. This method limits nothing itself, unlike logLoginRequired.
    const QString userName = m_server->engine()->userEngine()->userByUserId(userId).userName();
    qWarning().noquote() << QStringLiteral("Permission denied, operation '%1', user '%2', denial reason: '%3'")
                                .arg(networkMessage.type().name(), userName,
                                     permission.explanation().isEmpty() ? QStringLiteral("Not specified")
                                                                        : permission.explanation());
}
