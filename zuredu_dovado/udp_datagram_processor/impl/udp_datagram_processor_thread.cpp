/*
 * Turns calls from other threads into closures that run one after another on the UDP thread's
 * event loop. The session and listener operations capture copies of their arguments beside the raw
 * implementation pointer and go through post, so the caller does not wait. The constructor queues
 * initialize ahead of them, and the destructor has shutDown run on the same thread before it ends
 * the loop and deletes the implementation.
 */
#include "udp_datagram_processor_thread.h"

#include "host_port.h"
#include "string_util.h"
#include "udp_datagram_processor_impl.h"
#include "user_intercom_summary.h"
#include "user_to_room_relation_set.h"

#include <future>

#include <openssl/crypto.h>

namespace udp_datagram_processor_impl {

UdpDatagramProcessorThread::UdpDatagramProcessorThread(QObject *parent)
    : QThread(parent)
    , m_impl(new UdpDatagramProcessorImpl)
{
    setObjectName(StringUtil::fullClassNameFromFullMethodName(QStringLiteral(
        "udp_datagram_processor_impl::UdpDatagramProcessorThread::UdpDatagramProcessorThread")));
    // Qt moves only objects without a parent, so none is given; from here on its queued calls are
    // delivered by this thread's loop.
    m_impl->moveToThread(this);
    // Queued before the thread starts, so it comes ahead of whatever callers post later and waits
    // until exec runs.
    post([impl = m_impl] { impl->initialize(); });
    start(QThread::InheritPriority);
}

UdpDatagramProcessorThread::~UdpDatagramProcessorThread()
{
    // With no loop running, nothing would fulfil the wait. Waiting here makes sure that shutDown
    // is over before quit ends the loop.
    if (isRunning())
        runAndWait([impl = m_impl] { impl->shutDown(); });
    quit();
    wait();
    // The queued closures hold this raw pointer, so it may go only once the thread has ended.
    delete m_impl;
}

void UdpDatagramProcessorThread::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                                     const QByteArray &userSessionIdHash)
{
    post([impl = m_impl, userId, userSessionId, userSessionIdHash] {
        impl->createUdpConnection(userId, userSessionId, userSessionIdHash);
    });
}

void UdpDatagramProcessorThread::deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId)
{
    post([impl = m_impl, userSessionId] { impl->deleteUdpConnectionByUserSessionId(userSessionId); });
}

void UdpDatagramProcessorThread::setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId,
                                                                  bool isVoiceEchoEnabled)
{
    post([impl = m_impl, userSessionId, isVoiceEchoEnabled] {
        impl->setUdpConnectionVoiceEchoEnabled(userSessionId, isVoiceEchoEnabled);
    });
}

void UdpDatagramProcessorThread::setUdpConnectionCryptKey(const QByteArray &userSessionId,
                                                          const QByteArray &udpCryptKey)
{
    post([impl = m_impl, userSessionId, udpCryptKey] {
        impl->setUdpConnectionCryptKey(userSessionId, udpCryptKey);
    });
}

void UdpDatagramProcessorThread::setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId,
                                                                     const UserIntercomSummary &summary)
{
    post([impl = m_impl, userSessionId, summary] {
        impl->setUdpConnectionUserIntercomSummary(userSessionId, summary);
    });
}

void UdpDatagramProcessorThread::run()
{
    exec();
    // Rather than rely on the library's thread-exit hook, which at process exit may already be gone.
    OPENSSL_thread_stop();
}

void UdpDatagramProcessorThread::setUserToRoomRelations(const UserToRoomRelationSet &relations)
{
    // The members of each room are read here, on the calling thread: the relations share their data with the
    // storage cache, which that thread goes on changing, and only a value made here belongs to the UDP thread alone.
    post([impl = m_impl, userIdsByRoomId = relations.userIdsByRoomId()] {
        impl->setUserIdsByRoomId(userIdsByRoomId);
    });
}

void UdpDatagramProcessorThread::restartUdpListener(const HostPort &hostPort)
{
    post([impl = m_impl, hostPort] { impl->restartUdpListener(hostPort); });
}

void UdpDatagramProcessorThread::post(std::function<void()> operation)
{
    m_impl->post(std::move(operation));
}

void UdpDatagramProcessorThread::runAndWait(const std::function<void()> &operation)
{
    // The closure refers to this stack frame, which stays until set_value has made the future
    // ready. Called on the UDP thread itself, this would wait for a closure that only the blocked
    // thread can run.
    std::promise<void> done;
    post([&] {
        operation();
        done.set_value();
    });
    done.get_future().wait();
}

// Reads the atomic without queueing, so after a posted restart it can still give the old port.
quint16 UdpDatagramProcessorThread::boundPort() const
{
    return m_impl->boundPort();
}

} // namespace udp_datagram_processor_impl
