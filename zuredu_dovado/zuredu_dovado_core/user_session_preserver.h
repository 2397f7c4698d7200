#pragma once

#include "user_session_snapshot.h"

#include <QObject>

class GreenTimer;
class UserSession;
class ZureduDovado;

// Keeps the sessions that must outlive a restart in the database as snapshots: web sessions, and mobile sessions
// that push notifications reach (those with a device token). A snapshot is written whenever such a session is
// created or its tokens, push key or push options change, all of them once a minute (which keeps the stored last
// access at most a minute old), and removed when its session ends. A normal stop ends the sessions without the
// pool announcing it, so the snapshots stay, and the first turn of the event loop after the preserver is made
// restores them.
class UserSessionPreserver : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSaveIntervalMsec = 60000;

    // A child of the server.
    explicit UserSessionPreserver(ZureduDovado *server);

    // Takes every stored snapshot out of the database and creates a session for each one whose client type
    // expires, whose last access lies within its timeout and whose user exists and is Active; the rest are gone.
    void restoreUserSessionsFromSnapshots();
    // Replaces the stored snapshots with those of every preservable session.
    void saveAllUserSessionSnapshots();

    static bool isPreservable(const UserSession *userSession);
    static UserSessionSnapshot userSessionSnapshot(const UserSession *userSession);

private:
    void saveUserSessionSnapshot(UserSession *userSession);
    void deleteUserSessionSnapshot(UserSession *userSession);

    ZureduDovado *m_server;
    GreenTimer *m_saveTimer;
};
