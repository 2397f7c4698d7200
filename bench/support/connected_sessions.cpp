/*
 * Lets sessions run without a network peer and waits for their outgoing messages by watching a
 * counter of encoded bytes.
 */
#include "connected_sessions.h"

#include "shared_outgoing_message.h"

#include <QCoreApplication>
#include <QThread>

namespace bench_connected_sessions {

DiscardingSocket::DiscardingSocket()
{
    // The socket never connects, so its state and open mode are set by hand to make it look
    // usable.
    setSocketState(QAbstractSocket::ConnectedState);
    setOpenMode(QIODevice::ReadWrite);
}

void waitForWorkers()
{
    qint64 last = -1;
    // Three unchanged readings in a row are needed, as one could fall between two messages. The
    // first reading only replaces the -1, so the wait takes at least four turns, about 80 ms.
    for (int quietTurns = 0; quietTurns < 3;) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
        const qint64 now = SharedOutgoingMessage::totalEncodedBytes();
        quietTurns = now == last ? quietTurns + 1 : 0;
        last = now;
    }
}

} // namespace bench_connected_sessions
