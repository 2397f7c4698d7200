#include "zuredu_dovado_idle_detector.h"

#include "green_timer.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"

#include <QCoreApplication>
#include <QDebug>

ZureduDovadoIdleDetector::ZureduDovadoIdleDetector(int idleTimeoutInSec, TcpConnectionPool *tcpConnectionPool,
                                                   QObject *parent)
    : QObject(parent)
    , m_idleTimeoutInSec(idleTimeoutInSec)
    , m_tcpConnectionPool(tcpConnectionPool)
    , m_idleTimer(new GreenTimer(this))
{
    // The pool announces a destroyed connection after it has let go of it, so the last one's end starts the
    // count-down.
    connect(m_tcpConnectionPool, &TcpConnectionPool::connectionCreated, this,
            &ZureduDovadoIdleDetector::checkConnections);
    connect(m_tcpConnectionPool, &TcpConnectionPool::connectionDestroyed, this,
            &ZureduDovadoIdleDetector::checkConnections);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(qint64(idleTimeoutInSec) * 1000);
    connect(m_idleTimer, &GreenTimer::timeout, this, &ZureduDovadoIdleDetector::onIdleTimeout);
    checkConnections();
}

bool ZureduDovadoIdleDetector::isCountingDown() const
{
    return m_idleTimer->isActive();
}

void ZureduDovadoIdleDetector::checkConnections()
{
    if (m_tcpConnectionPool->connectionCount() > 0) {
        if (m_idleTimer->isActive()) {
            m_idleTimer->stop();
            qDebug("Idle timeout canceled by incoming connection.");
        }
        return;
    }
    // A count-down in progress goes on from its start; a new one always runs the full interval.
    if (!m_idleTimer->isActive()) {
        m_idleTimer->start();
        qDebug() << "Idle timeout is set to" << m_idleTimeoutInSec << "seconds.";
    }
}

void ZureduDovadoIdleDetector::onIdleTimeout()
{
    qInfo("Quit by idle timeout");
    QCoreApplication::quit();
}
