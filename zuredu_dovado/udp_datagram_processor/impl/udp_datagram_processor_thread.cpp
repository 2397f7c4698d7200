#include "udp_datagram_processor_thread.h"

#include "host_port.h"
#include "string_util.h"
#include "udp_datagram_processor_impl.h"
#include "user_intercom_summary.h"
#include "user_to_room_relation_set.h"

#include <QMetaObject>

namespace udp_datagram_processor_impl {

UdpDatagramProcessorThread::UdpDatagramProcessorThread(QObject *parent)
    : QThread(parent)
    , m_impl(new UdpDatagramProcessorImpl)
{
    setObjectName(StringUtil::fullClassNameFromFullMethodName(QStringLiteral(
        "udp_datagram_processor_impl::UdpDatagramProcessorThread::UdpDatagramProcessorThread")));
    m_impl->moveToThread(this);
    QMetaObject::invokeMethod(m_impl, [impl = m_impl] { impl->initialize(); });
    start(QThread::InheritPriority);
}

UdpDatagramProcessorThread::~UdpDatagramProcessorThread()
{
    if (isRunning())
        QMetaObject::invokeMethod(m_impl, [impl = m_impl] { impl->shutDown(); }, Qt::BlockingQueuedConnection);
    quit();
    wait();
    delete m_impl;
}

void UdpDatagramProcessorThread::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                                     const QByteArray &userSessionIdHash)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, userId, userSessionId, userSessionIdHash] {
        impl->createUdpConnection(userId, userSessionId, userSessionIdHash);
    });
}

void UdpDatagramProcessorThread::deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId)
{
    QMetaObject::invokeMethod(
        m_impl, [impl = m_impl, userSessionId] { impl->deleteUdpConnectionByUserSessionId(userSessionId); });
}

void UdpDatagramProcessorThread::setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId,
                                                                  bool isVoiceEchoEnabled)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, userSessionId, isVoiceEchoEnabled] {
        impl->setUdpConnectionVoiceEchoEnabled(userSessionId, isVoiceEchoEnabled);
    });
}

void UdpDatagramProcessorThread::setUdpConnectionCryptKey(const QByteArray &userSessionId,
                                                          const QByteArray &udpCryptKey)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, userSessionId, udpCryptKey] {
        impl->setUdpConnectionCryptKey(userSessionId, udpCryptKey);
    });
}

void UdpDatagramProcessorThread::setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId,
                                                                     const UserIntercomSummary &summary)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, userSessionId, summary] {
        impl->setUdpConnectionUserIntercomSummary(userSessionId, summary);
    });
}

void UdpDatagramProcessorThread::setUserToRoomRelations(const UserToRoomRelationSet &relations)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, relations] { impl->setUserToRoomRelations(relations); });
}

void UdpDatagramProcessorThread::restartUdpListener(const HostPort &hostPort)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, hostPort] { impl->restartUdpListener(hostPort); });
}

quint16 UdpDatagramProcessorThread::boundPort() const
{
    return m_impl->boundPort();
}

} // namespace udp_datagram_processor_impl
