#pragma once

#include <QObject>

class GreenTimer;
class TcpConnectionPool;

// Ends a cloud server that nobody uses: when the connection pool has held no client connection for the idle
// timeout, the application is asked to quit with exit code 0 and its normal shut-down follows. Only connections
// of the framed protocol count; HTTP and WebSocket clients do not keep the server alive. Main thread only.
class ZureduDovadoIdleDetector : public QObject
{
    Q_OBJECT

public:
    // Starts counting down at once when the pool holds no connection.
    ZureduDovadoIdleDetector(int idleTimeoutInSec, TcpConnectionPool *tcpConnectionPool, QObject *parent);

    // No connection and the count-down running.
    bool isCountingDown() const;

private slots:
    void checkConnections();
    void onIdleTimeout();

private:
    int m_idleTimeoutInSec;
    TcpConnectionPool *m_tcpConnectionPool;
    GreenTimer *m_idleTimer;
};
