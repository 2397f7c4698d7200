#pragma once

#include "ldap_values.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

class DirectoryServerSession;
class EngineEvent;
class Engine;
class GreenTimer;

// Brings the users of the directory server into the local user table at the configured interval (30 s at
// least): one bind with the service account and one paged search for every entry with the login attribute.
// Each entry creates or updates its user; users that came from the directory and are no longer in it are
// suspended, but only after a search that completed successfully with at least one entry, so that a failed or
// empty answer never suspends anybody. A search fails, among others, when the directory would page without end
// (the directory client bounds its pages and entries). A change of the directory settings starts a new run at once.
//
// The users are written a batch per turn of the event loop, so a large directory does not stall the server. The
// directory's part of a run (connecting, binding, the search) has a deadline: a directory that answers slowly or
// drips its answer is given up, and nobody is suspended on that run's account.
class DirectoryServerSynchronizer : public QObject
{
    Q_OBJECT

public:
    DirectoryServerSynchronizer(Engine *engine, QObject *parent);
    ~DirectoryServerSynchronizer() override;

    static constexpr qint64 MinimumIntervalMsec = 30000;
    static constexpr int UsersPerTurn = 100;
    static constexpr int DefaultRunDeadlineMsec = 10 * 60 * 1000;

    // For tests, before the first run: the deadline of the directory's part of a run.
    void setRunDeadlineMsec(int msec) { m_runDeadlineMsec = msec; }

    // For tests: runs that ended (done or given up), runs that wrote their users, and the current interval.
    int endedRuns() const { return m_endedRuns; }
    int completedRuns() const { return m_completedRuns; }
    qint64 intervalMsec() const { return m_intervalMsec; }

public slots:
    void restart();

private slots:
    void onEngineEvent(const EngineEvent &event);
    void onDirectoryServerAdminSessionStateChanged();
    void onDirectoryServerUsersSearchResultsStateChanged();

private:
    void deleteSession();
    void endRun();
    void collectUsers(const QList<LdapSearchResultEntry> &entries);
    void synchronizeBatch();
    void suspendDepartedUsers();

    Engine *m_engine;
    QPointer<DirectoryServerSession> m_session;
    GreenTimer *m_timer;
    GreenTimer *m_runDeadline;
    int m_runDeadlineMsec = DefaultRunDeadlineMsec;
    // The run in progress: entries by lower-cased user name, the names still to write, all names seen.
    QMap<QString, QList<LdapAttribute>> m_pending;
    QSet<QString> m_presentUserNames;
    quint64 m_runSerial = 0;
    int m_endedRuns = 0;
    int m_completedRuns = 0;
    qint64 m_intervalMsec = 0;
};
