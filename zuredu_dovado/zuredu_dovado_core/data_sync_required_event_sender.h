#pragma once

#include "flat_set.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>

class GreenTimer;
class ZureduDovado;

// Tells clients that their picture of users, rooms and memberships is out of date. Changes only collect the users
// concerned; once the changes pause for a moment, every connection of every collected user gets one
// DataSyncRequiredEvent, so a burst of changes costs each client one resynchronisation. A stream of changes that
// never pauses still gets its event out about a second after its first change. Main thread only.
class DataSyncRequiredEventSender : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kQuietIntervalMsec = 100;
    static constexpr qint64 kMaxDelayMsec = 1000;

    DataSyncRequiredEventSender(ZureduDovado *server, QObject *parent);

    void addUserIds(const QList<qint64> &userIds);
    void addUserIds(const FlatSet<qint64> &userIds) { addUserIds(userIds.values()); }

    bool hasPendingUserIds() const { return !m_pendingUserIds.isEmpty(); }

    // Tests shorten the pause that ends a burst and the longest wait after a burst's first change.
    void setIntervalsForTest(qint64 quietIntervalMsec, qint64 maxDelayMsec);

private slots:
    void onService();

private:
    ZureduDovado *m_server;
    QSet<qint64> m_pendingUserIds;
    GreenTimer *m_serviceTimer;
    // Runs while users are pending: since the first change of the burst.
    QElapsedTimer m_pendingSince;
    qint64 m_quietIntervalMsec = kQuietIntervalMsec;
    qint64 m_maxDelayMsec = kMaxDelayMsec;
};
