#include "udp_datagram_processor_handler.h"

#include "commit_gate.h"
#include "engine.h"
#include "engine_event.h"
#include "udp_datagram_processor.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "user_to_room_relation_set.h"
#include "zuredu_dovado.h"

#include <QMetaObject>
#include <QPointer>

UdpDatagramProcessorHandler::UdpDatagramProcessorHandler(UdpDatagramProcessor *udpDatagramProcessor,
                                                         ZureduDovado *server)
    : QObject(server)
    , m_udpDatagramProcessor(udpDatagramProcessor)
    , m_server(server)
{
    pushUserToRoomRelations();

    UserSessionPool *pool = server->userSessionPool();
    connect(pool, &UserSessionPool::userSessionCreated, this, &UdpDatagramProcessorHandler::onUserSessionCreated);
    connect(pool, &UserSessionPool::userSessionEndingCommitted, this,
            &UdpDatagramProcessorHandler::onUserSessionEndingCommitted);
    connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &UdpDatagramProcessorHandler::onUserSessionIsAboutToBeDestroyed);
    connect(pool, &UserSessionPool::userSessionUserIntercomSummaryChanged, this,
            &UdpDatagramProcessorHandler::onUserSessionUserIntercomSummaryChanged);
    connect(pool, &UserSessionPool::userSessionDiagnosticSettingsChanged, this,
            &UdpDatagramProcessorHandler::onUserSessionDiagnosticSettingsChanged);
    connect(pool, &UserSessionPool::userSessionUdpCryptKeyChanged, this,
            &UdpDatagramProcessorHandler::onUserSessionUdpCryptKeyChanged);
    // The relay acts on the memberships outside the database: it hears of a change once it is committed.
    connect(server->engine(), &Engine::committedEngineEvent, this, &UdpDatagramProcessorHandler::onEngineEvent);
}

void UdpDatagramProcessorHandler::onUserSessionCreated(UserSession *session)
{
    m_udpDatagramProcessor->createUdpConnection(session->userId(), session->userSessionId(),
                                                session->userSessionIdHash());
}

void UdpDatagramProcessorHandler::onUserSessionEndingCommitted(UserSession *session)
{
    // A call's media stop with the commit: the session waits only for the change's answer on its connections.
    if (!m_endedUserSessionIds.contains(session->userSessionId())) {
        m_endedUserSessionIds.insert(session->userSessionId());
        m_udpDatagramProcessor->deleteUdpConnectionByUserSessionId(session->userSessionId());
    }
}

void UdpDatagramProcessorHandler::onUserSessionIsAboutToBeDestroyed(UserSession *session)
{
    if (!m_endedUserSessionIds.remove(session->userSessionId()))
        m_udpDatagramProcessor->deleteUdpConnectionByUserSessionId(session->userSessionId());
}

void UdpDatagramProcessorHandler::onUserSessionUserIntercomSummaryChanged(UserSession *session)
{
    m_udpDatagramProcessor->setUdpConnectionUserIntercomSummary(session->userSessionId(),
                                                                session->userIntercomSummary());
}

void UdpDatagramProcessorHandler::onUserSessionDiagnosticSettingsChanged(UserSession *session)
{
    m_udpDatagramProcessor->setUdpConnectionVoiceEchoEnabled(
        session->userSessionId(), session->userSessionDiagnosticSettings().isVoiceEchoEnabled());
}

void UdpDatagramProcessorHandler::onUserSessionUdpCryptKeyChanged(UserSession *session)
{
    m_udpDatagramProcessor->setUdpConnectionCryptKey(session->userSessionId(), session->udpCryptKey());
}

void UdpDatagramProcessorHandler::onEngineEvent(const EngineEvent &event)
{
    switch (event.type().value()) {
    case EngineEventType::UserToRoomRelationCreated:
    case EngineEventType::UserToRoomRelationUpdated:
    case EngineEventType::UserToRoomRelationDeleted:
        schedulePushUserToRoomRelations();
        break;
    default:
        break;
    }
}

void UdpDatagramProcessorHandler::schedulePushUserToRoomRelations()
{
    // Each push reads every membership of the server: a room of n members deleted, or filled in one turn,
    // would read them n times over. The UDP thread learns of them by a queued call anyway, so one push after
    // the turn's changes tells it the same, once.
    if (m_isPushScheduled)
        return;
    m_isPushScheduled = true;
    QMetaObject::invokeMethod(this, &UdpDatagramProcessorHandler::pushUserToRoomRelations, Qt::QueuedConnection);
}

void UdpDatagramProcessorHandler::pushUserToRoomRelations()
{
    // The push reads every membership: while a later turn holds writes it may still lose, it waits until that turn
    // is settled, and then reads what is committed either way.
    if (CommitGate::isHolding()) {
        CommitGate::afterSettled([handler = QPointer<UdpDatagramProcessorHandler>(this)] {
            if (handler)
                handler->pushUserToRoomRelations();
        });
        return;
    }
    m_isPushScheduled = false;
    m_udpDatagramProcessor->setUserToRoomRelations(
        m_server->engine()->userToRoomRelationEngine()->allUserToRoomRelations());
}
