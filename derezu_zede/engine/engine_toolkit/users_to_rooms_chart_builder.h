#pragma once

// The users-to-rooms chart of one user: the users and rooms the user's client keeps a copy of, with their
// modification times, and every membership of the user's rooms. The client compares the chart's checksum with
// that of its copy and fetches again what differs.
//
// The builder reads the engine, so it runs on the main thread; only the checksum, which costs a hash over the
// whole chart, is left to the process thread pool by chartAsync.

#include "user_set.h"
#include "users_to_rooms_chart.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class Engine;
class QObject;

class UsersToRoomsChartBuilder
{
public:
    // engine: not owned.
    UsersToRoomsChartBuilder(qint64 targetUserId, Engine *engine);

    // The target's chart: the rooms the target is a member of, with every membership of those rooms, and the
    // users of users(true).
    UsersToRoomsChart chart() const;

    // Builds the chart now, computes its checksum on the process thread pool and hands both to done on
    // context's thread by a queued call; once context is destroyed done never runs. A null context is refused
    // with a logged line and nothing is built.
    void chartAsync(QObject *context,
                    std::function<void(const UsersToRoomsChart &chart, const QByteArray &checksum)> done) const;

    // The users the target may know about: with relatedOnly, and unless the target is an administrator, the
    // members of the target's rooms and the authors of those rooms' messages (so users who left a room but
    // wrote in it stay known); otherwise every user. The target itself is always among them when it exists.
    UserSet users(bool relatedOnly) const;

private:
    UsersToRoomsChart buildChart(bool relatedOnly) const;

    qint64 m_targetUserId;
    Engine *m_engine;
};
