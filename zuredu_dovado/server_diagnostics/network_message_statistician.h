#pragma once

// Times the processing of client messages by type. The owner brackets each message with onProcessingStarted and
// onProcessingFinished; a message that takes 51 ms or more is logged as a warning at once, and every 60 seconds
// one debug line reports the count and total time of each type seen since the previous report, slowest first.
//
// Used only on its owner's thread, one message at a time. The report line starts with the object name, which an
// owner may change to tell its statistician apart.

#include "message_type_statistics.h"
#include "network_message_type.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class QTimer;

class NetworkMessageStatistician : public QObject
{
    Q_OBJECT

public:
    explicit NetworkMessageStatistician(QObject *parent);
    ~NetworkMessageStatistician() override;

    // Starts timing one message.
    void onProcessingStarted();
    // Ends the timing of the message started last; without a start the message counts with no time.
    void onProcessingFinished(const client_server_protocol::NetworkMessageType &type);
    // What onProcessingFinished does with the measured time: the slow-message warning and the accumulation.
    // Tests give it exact times.
    void addProcessingTime(const client_server_protocol::NetworkMessageType &type, qint64 elapsedNanoseconds);

    // The messages of the type timed since the last report.
    qint64 countSinceReport(const client_server_protocol::NetworkMessageType &type) const;

public slots:
    // The periodic report; it starts the next period afresh.
    void dump();

private:
    // Keyed by the type's number; each record remembers its type.
    QHash<int, MessageTypeStatistics *> m_statisticsByType;
    QTimer *m_dumpTimer = nullptr;
    QElapsedTimer m_processingTimer;
};
