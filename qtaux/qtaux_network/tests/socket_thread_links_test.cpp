#include "impl/tls_handshake_threads.h"
#include "socket_thread_links.h"

#include <gtest/gtest.h>

#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <memory>

// What moves is a socket's owner (a WebSocket stream, a framed worker) with the socket under it. The giving thread's
// objects hear the socket by every kind of link; the owner and the objects under it hear it too, and the owner's own
// signal is heard on the giving thread on purpose.
TEST(SocketThreadLinks, AHandOverLeavesEveryLinkOfTheSocketsToTheGivingThreadBehind)
{
    QObject giving;
    QTimer givingTimer;
    int givingCalls = 0;
    int movingCalls = 0;
    auto owner = std::make_unique<QObject>();
    auto *socket = new QTcpSocket(owner.get());
    auto *socketChild = new QTimer(socket);
    auto *ownerChild = new QObject(owner.get());

    QObject::connect(socket, &QAbstractSocket::disconnected, &giving, [&] { ++givingCalls; });
    QObject::connect(socket, &QObject::destroyed, &giving, [&] { ++givingCalls; });
    QObject::connect(
        socket, &QAbstractSocket::disconnected, &giving, [&] { ++givingCalls; }, Qt::QueuedConnection);
    QObject::connect(socket, SIGNAL(disconnected()), &givingTimer, SLOT(start()));
    QObject::connect(socketChild, &QObject::objectNameChanged, &giving, [&] { ++givingCalls; });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [&] { ++movingCalls; });
    QObject::connect(socket, &QAbstractSocket::disconnected, owner.get(), [&] { ++movingCalls; });
    QObject::connect(socket, &QAbstractSocket::disconnected, ownerChild, [&] { ++movingCalls; });
    bool ownerHeard = false;
    QObject::connect(owner.get(), &QObject::objectNameChanged, &giving, [&] { ownerHeard = true; });

    // Three receivers of the giving thread: of the socket, the object and the timer; of its child, the object.
    EXPECT_EQ(SocketThreadLinks::count(owner.get(), QThread::currentThread()), 3);
    SocketThreadLinks::cutBeforeHandOver(owner.get());
    EXPECT_EQ(SocketThreadLinks::count(owner.get(), QThread::currentThread()), 0);

    emit socket->disconnected();
    socketChild->setObjectName(QStringLiteral("renamed"));
    owner->setObjectName(QStringLiteral("renamed"));
    QCoreApplication::processEvents();
    EXPECT_EQ(givingCalls, 0);
    EXPECT_FALSE(givingTimer.isActive());
    EXPECT_EQ(movingCalls, 3);
    EXPECT_TRUE(ownerHeard);
    owner.reset();
    EXPECT_EQ(givingCalls, 0);
}

// The hand-over to a handshake thread and back goes through SocketHandOver, which leaves the giving thread's links.
TEST(SocketThreadLinks, TheHandshakeThreadsHandOverLeavesTheGivingThreadsLinksBehind)
{
    QObject giving;
    int givingCalls = 0;
    auto *socket = new QSslSocket();
    QObject::connect(socket, &QAbstractSocket::disconnected, &giving, [&] { ++givingCalls; });
    QObject::connect(socket, &QObject::destroyed, &giving, [&] { ++givingCalls; });
    const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    {
        qtaux_network_impl::SocketHandOver handOver(type, socket, TcpSocketProtocol::Tls, 0);
        EXPECT_EQ(socket->thread(), nullptr);
        EXPECT_EQ(SocketThreadLinks::count(socket, QThread::currentThread()), 0);
    } // undelivered: the event deletes its socket
    EXPECT_EQ(givingCalls, 0);
}
