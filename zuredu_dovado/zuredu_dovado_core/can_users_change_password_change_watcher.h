#pragma once

#include <QObject>

class EngineEvent;
class ZureduDovado;

// Notes when the basic global permission to change passwords becomes Denied. Users who must change their
// password keep that demand: it was set for a reason (a password an administrator handed out), and dropping it
// would let them keep that password for good. The log names how many users it concerns, whom an administrator
// must now help.
class CanUsersChangePasswordChangeWatcher : public QObject
{
    Q_OBJECT

public:
    // A child of the server.
    explicit CanUsersChangePasswordChangeWatcher(ZureduDovado *server);

    // Whether the event is a change of the basic global permissions to changing passwords Denied.
    static bool isChangingPasswordsDeniedNow(const EngineEvent &event);

private:
    void onEngineEvent(const EngineEvent &event);

    ZureduDovado *m_server;
};
