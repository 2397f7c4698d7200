#pragma once

#include <QByteArray>
#include <QThread>

#include <functional>

class HostPort;
class UserIntercomSummary;
class UserToRoomRelationSet;

namespace udp_datagram_processor_impl {

class UdpDatagramProcessorImpl;

// The UDP thread: an event loop that owns the implementation. Each operation is queued to the implementation with
// copies of its arguments and returns at once; they run there in the order in which they were made.
class UdpDatagramProcessorThread : public QThread
{
public:
    explicit UdpDatagramProcessorThread(QObject *parent);
    // Closes the socket on the UDP thread, ends the thread, waits for it without a time limit and then deletes the
    // implementation.
    ~UdpDatagramProcessorThread() override;

protected:
    // The event loop; at its end the thread frees the state that its ciphers left in OpenSSL.
    void run() override;

public:

    void createUdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    void deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId);
    void setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId, bool isVoiceEchoEnabled);
    void setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey);
    void setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId, const UserIntercomSummary &summary);
    void setUserToRoomRelations(const UserToRoomRelationSet &relations);
    void restartUdpListener(const HostPort &hostPort);

    quint16 boundPort() const;

    // Runs the function on the UDP thread after everything queued before it; post returns at once, runAndWait when
    // the function has run.
    void post(std::function<void()> operation);
    void runAndWait(const std::function<void()> &operation);
    UdpDatagramProcessorImpl *impl() const { return m_impl; }

private:
    UdpDatagramProcessorImpl *m_impl;
};

} // namespace udp_datagram_processor_impl
