#include "request_bookkeeping.h"

#include "engine.h"
#include "network_message.h"
#include "network_message_statistician.h"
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
    switch (dispatched.outcome) {
    case RequestDispatch::PreLoginHandler:
    case RequestDispatch::LoginRequired:
        return;
    case RequestDispatch::Refused:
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

void RequestBookkeeping::logDenial(const NetworkMessage &networkMessage, qint64 userId,
                                   const Permission &permission) const
{
    const QString userName = m_server->engine()->userEngine()->userByUserId(userId).userName();
    qWarning().noquote() << QStringLiteral("Permission denied, operation '%1', user '%2', denial reason: '%3'")
                                .arg(networkMessage.type().name(), userName,
                                     permission.explanation().isEmpty() ? QStringLiteral("Not specified")
                                                                        : permission.explanation());
}
