/*
 * Passes connection, key, room and listener changes on to one UdpDatagramProcessorThread, which it
 * creates and deletes. The replay window takes another path: it is held by UdpConnection through
 * static calls, so it is not a setting of a single processor. Constructing a processor may change
 * that window from the environment.
 */
#include "udp_datagram_processor.h"

#include "host_port.h"
#include "impl/udp_datagram_processor_thread.h"
#include "user_intercom_summary.h"
#include "user_to_room_relation_set.h"

#include "impl/udp_connection.h"

#include <QDebug>

using udp_datagram_processor_impl::UdpDatagramProcessorThread;

namespace {

// An unset variable leaves the window alone silently. A set but unusable one, even an empty one,
// leaves it alone with a warning.
void takeReplayWindowFromEnvironment()
{
    const char *variable = UdpDatagramProcessor::ReplayWindowVariable;
    if (!qEnvironmentVariableIsSet(variable))
        return;
    bool isNumber = false;
    const qint64 msec = qEnvironmentVariable(variable).toLongLong(&isNumber);
    // Parsing and range are separate tests: "abc" fails the first, while "0" parses and is then
    // turned down by setReplayWindow.
    if (isNumber && UdpDatagramProcessor::setReplayWindow(msec)) {
        qInfo().noquote() << "The UDP replay window is" << msec << "ms, from" << variable;
        return;
    }
    qWarning().noquote() << variable << "is no number of milliseconds from 1 to" << UdpConnection::DefaultReplayWindowMs
                         << "ms: the UDP replay window stays at" << UdpDatagramProcessor::replayWindow() << "ms";
}

} // namespace

// The thread object is given the caller's parent rather than this processor, hence the explicit
// delete in the destructor. A valid environment value read here replaces a window set earlier
// through setReplayWindow.
UdpDatagramProcessor::UdpDatagramProcessor(QObject *parent)
    : QObject(parent)
    , m_thread(new UdpDatagramProcessorThread(parent))
{
    takeReplayWindowFromEnvironment();
}

bool UdpDatagramProcessor::setReplayWindow(qint64 msec)
{
    // Both ends are accepted, and the default is also the maximum, so the window can be shortened
    // but never extended past it. A refused value leaves the current window in place.
    if (msec < 1 || msec > UdpConnection::DefaultReplayWindowMs)
        return false;
    UdpConnection::setReplayWindowMs(msec);
    return true;
}

qint64 UdpDatagramProcessor::replayWindow()
{
    return UdpConnection::replayWindowMs();
}

UdpDatagramProcessor::~UdpDatagramProcessor()
{
    delete m_thread.data();
}

// Takes no crypt key; that is handed over separately by setUdpConnectionCryptKey, under the same
// userSessionId.
void UdpDatagramProcessor::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                               const QByteArray &userSessionIdHash)
{
    m_thread->createUdpConnection(userId, userSessionId, userSessionIdHash);
}

void UdpDatagramProcessor::deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId)
{
    m_thread->deleteUdpConnectionByUserSessionId(userSessionId);
}

void UdpDatagramProcessor::setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId, bool isVoiceEchoEnabled)
{
    m_thread->setUdpConnectionVoiceEchoEnabled(userSessionId, isVoiceEchoEnabled);
}

void UdpDatagramProcessor::setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey)
{
    m_thread->setUdpConnectionCryptKey(userSessionId, udpCryptKey);
}

void UdpDatagramProcessor::setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId,
                                                               const UserIntercomSummary &summary)
{
    m_thread->setUdpConnectionUserIntercomSummary(userSessionId, summary);
}

void UdpDatagramProcessor::setUserToRoomRelations(const UserToRoomRelationSet &relations)
{
    m_thread->setUserToRoomRelations(relations);
}

void UdpDatagramProcessor::restartUdpListener(const HostPort &hostPort)
{
    m_thread->restartUdpListener(hostPort);
}

// Asks the thread object on every call, as no port is cached here across restartUdpListener.
quint16 UdpDatagramProcessor::boundPort() const
{
    return m_thread->boundPort();
}
