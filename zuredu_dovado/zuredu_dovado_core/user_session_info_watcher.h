#pragma once

#include <QByteArray>
#include <QObject>

class UserSession;
class ZureduDovado;

// Tells a user's clients when a session of that user is created, changes its connection state or ends, so that
// each device can list the user's other sessions. Every reaction waits for the next turn of the event loop, so
// that the change has run to its end first; a session gone by then is announced only by its end.
class UserSessionInfoWatcher : public QObject
{
    Q_OBJECT

public:
    // A child of the server.
    explicit UserSessionInfoWatcher(ZureduDovado *server);

private:
    enum class InfoEvent { Created, Changed };

    void scheduleInfoEvent(InfoEvent infoEvent, const QByteArray &userSessionId);
    void sendInfoEvent(InfoEvent infoEvent, const QByteArray &userSessionId) const;
    void scheduleDeletedEvent(UserSession *userSession);

    ZureduDovado *m_server;
};
