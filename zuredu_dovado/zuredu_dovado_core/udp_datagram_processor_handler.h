#pragma once

#include <QObject>

class EngineEvent;
class UdpDatagramProcessor;
class UserSession;
class ZureduDovado;

// Keeps the UDP thread's picture of the sessions and room memberships up to date: every session created or
// ended, every new intercom summary, voice echo flag and UDP key, and every change of a membership goes to the
// UDP datagram processor as a queued call.
class UdpDatagramProcessorHandler : public QObject
{
    Q_OBJECT

public:
    UdpDatagramProcessorHandler(UdpDatagramProcessor *udpDatagramProcessor, ZureduDovado *server);

private:
    void onUserSessionCreated(UserSession *session);
    void onUserSessionIsAboutToBeDestroyed(UserSession *session);
    void onUserSessionUserIntercomSummaryChanged(UserSession *session);
    void onUserSessionDiagnosticSettingsChanged(UserSession *session);
    void onUserSessionUdpCryptKeyChanged(UserSession *session);
    void onEngineEvent(const EngineEvent &event);
    void pushUserToRoomRelations();

    UdpDatagramProcessor *m_udpDatagramProcessor;
    ZureduDovado *m_server;
};
