#pragma once

#include <QTcpSocket>

// What the fan-out benchmarks give the server in place of clients: sockets that take every byte and say nothing,
// and a wait until the socket workers have encoded all that was handed to them.
namespace bench_connected_sessions {

class DiscardingSocket : public QTcpSocket
{
public:
    DiscardingSocket();

protected:
    qint64 writeData(const char *, qint64 size) override { return size; }
    qint64 readData(char *, qint64) override { return 0; }
};

// Runs the event loop until the workers' count of encoded bytes stops moving.
void waitForWorkers();

} // namespace bench_connected_sessions
