#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>

class EngineEvent;
class UdpDatagramProcessor;
class UserSession;
class ZureduDovado;

// Keeps the UDP thread's picture of the sessions and room memberships up to date: every session created or
// ended, every new intercom summary, voice echo flag and UDP key goes to the UDP datagram processor as a queued
// call; the memberships go once per turn of the event loop in which any of them changed.
class UdpDatagramProcessorHandler : public QObject
{
    Q_OBJECT

public:
    UdpDatagramProcessorHandler(UdpDatagramProcessor *udpDatagramProcessor, ZureduDovado *server);

private:
    void onUserSessionCreated(UserSession *session);
    void onUserSessionEndingCommitted(UserSession *session);
    void onUserSessionIsAboutToBeDestroyed(UserSession *session);
    void onUserSessionUserIntercomSummaryChanged(UserSession *session);
    void onUserSessionDiagnosticSettingsChanged(UserSession *session);
    void onUserSessionUdpCryptKeyChanged(UserSession *session);
    void onEngineEvent(const EngineEvent &event);
    void schedulePushUserToRoomRelations();
    void pushUserToRoomRelations();

    UdpDatagramProcessor *m_udpDatagramProcessor;
    ZureduDovado *m_server;
    bool m_isPushScheduled = false;
    // The sessions whose UDP connection went with the commit that ends them, before the sessions themselves.
    QSet<QByteArray> m_endedUserSessionIds;
};
