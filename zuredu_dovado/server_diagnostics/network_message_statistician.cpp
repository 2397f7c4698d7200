/*
 * Keeps one heap-allocated record per message type in a hash. A measured or given time ends up in
 * addProcessingTime, which warns if it is slow and adds it to the type's record. A repeating timer
 * calls dump, which logs the records and deletes them, so the hash holds the current period alone.
 */
#include "network_message_statistician.h"

#include <QDebug>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <algorithm>

using client_server_protocol::NetworkMessageType;

namespace {

constexpr int kDumpIntervalMs = 60000;
// Anything from 51 ms on is worth a warning.
constexpr qint64 kSlowMessageThresholdNs = 50999999;

} // namespace

NetworkMessageStatistician::NetworkMessageStatistician(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("NetworkMessageStatistician"));
    m_dumpTimer = new QTimer(this);
    m_dumpTimer->setInterval(kDumpIntervalMs);
    connect(m_dumpTimer, &QTimer::timeout, this, &NetworkMessageStatistician::dump);
    m_dumpTimer->start();
}

NetworkMessageStatistician::~NetworkMessageStatistician()
{
    qDeleteAll(m_statisticsByType);
}

void NetworkMessageStatistician::onProcessingStarted()
{
    m_processingTimer.start();
}

void NetworkMessageStatistician::onProcessingFinished(const NetworkMessageType &type)
{
    // A timer that was never started is invalid and has no usable elapsed time, hence the 0. Once
    // started it stays valid, so each later message needs its own start.
    const qint64 elapsed = m_processingTimer.isValid() ? m_processingTimer.nsecsElapsed() : 0;
    addProcessingTime(type, elapsed);
}

void NetworkMessageStatistician::addProcessingTime(const NetworkMessageType &type, qint64 elapsedNanoseconds)
{
    if (elapsedNanoseconds > kSlowMessageThresholdNs)
        qWarning() << elapsedNanoseconds / 1000000 << "milliseconds by processing:" << type.name();

    // operator[] inserts a null pointer for a type not seen in this period; through the reference
    // the new record lands directly in the hash.
    MessageTypeStatistics *&statistics = m_statisticsByType[type.toInt()];
    if (statistics == nullptr)
        statistics = new MessageTypeStatistics(type.toInt());
    statistics->add(elapsedNanoseconds);
}

qint64 NetworkMessageStatistician::countSinceReport(const NetworkMessageType &type) const
{
    // value() yields null for an unseen type without inserting it; a null entry would make dump
    // crash.
    const MessageTypeStatistics *statistics = m_statisticsByType.value(type.toInt());
    return statistics ? statistics->count() : 0;
}

void NetworkMessageStatistician::dump()
{
    // A minute without messages has nothing to report: an empty line every minute only buries the others.
    if (m_statisticsByType.isEmpty())
        return;
    QList<MessageTypeStatistics *> all = m_statisticsByType.values();
    // Sorted by summed time, not by count or time per message; types with equal sums come in no
    // fixed order.
    std::sort(all.begin(), all.end(), [](const MessageTypeStatistics *a, const MessageTypeStatistics *b) {
        return a->totalNanoseconds() > b->totalNanoseconds();
    });

    QStringList entries;
    entries.reserve(all.size());
    for (const MessageTypeStatistics *statistics : std::as_const(all)) {
        const NetworkMessageType type(static_cast<NetworkMessageType::Value>(statistics->messageType()));
        entries.append(QStringLiteral("%1:%2:%3")
                           .arg(type.name())
                           .arg(statistics->count())
                           .arg(statistics->totalMilliseconds()));
    }
    qDebug() << (objectName() + QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']'));

    // The list holds the same pointers, so the records may go only after the line is built.
    qDeleteAll(m_statisticsByType);
    m_statisticsByType.clear();
}
