#include "data_sync_required_event_sender.h"

#include "data_sync_required_event.h"
#include "green_timer.h"
#include "tcp_connection_finder.h"

#include <algorithm>

using client_server_protocol::DataSyncRequiredEvent;

DataSyncRequiredEventSender::DataSyncRequiredEventSender(ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_serviceTimer(new GreenTimer(this))
{
    m_serviceTimer->setSingleShot(true);
    connect(m_serviceTimer, &GreenTimer::timeout, this, &DataSyncRequiredEventSender::onService);
}

void DataSyncRequiredEventSender::setIntervalsForTest(qint64 quietIntervalMsec, qint64 maxDelayMsec)
{
    m_quietIntervalMsec = quietIntervalMsec;
    m_maxDelayMsec = maxDelayMsec;
}

void DataSyncRequiredEventSender::addUserIds(const QList<qint64> &userIds)
{
    for (qint64 userId : userIds)
        m_pendingUserIds.insert(userId);
    if (m_pendingUserIds.isEmpty())
        return;
    if (!m_pendingSince.isValid())
        m_pendingSince.start();
    // Each change moves the pass back by the quiet interval, but never past the longest wait after the first.
    const qint64 untilMaxDelay = std::max<qint64>(0, m_maxDelayMsec - m_pendingSince.elapsed());
    m_serviceTimer->start(std::min(m_quietIntervalMsec, untilMaxDelay));
}

void DataSyncRequiredEventSender::onService()
{
    const DataSyncRequiredEvent event(false);
    const QList<qint64> userIds(m_pendingUserIds.cbegin(), m_pendingUserIds.cend());
    m_pendingUserIds.clear();
    m_pendingSince.invalidate();
    // One list for all the users: the event is encoded once, whatever their number.
    TcpConnectionFinder(m_server).connectionsOfUsers(userIds).sendToClients(event);
}
