#pragma once

// Hands the messages of one engine event to the streams on the socket worker threads with one posted event per
// thread: every event posted to a thread wakes it, and a wake-up per stream would cost a message to a thousand
// browsers more than the rest of it. Each batch names its streams and the messages each is to write (the same
// message bytes are shared by every stream of a user, and by every user who reads the same text); the thread writes
// them in the order of the batch. Main thread only, as are the streams' connections that fill it.

#include <QByteArray>
#include <QHash>
#include <QList>

class QObject;
class QThread;

namespace http_request_processor_impl {

class WebSocketStream;
class WebSocketStreamBatchEvent;

class WebSocketStreamBatches
{
public:
    WebSocketStreamBatches() = default;
    // Lets the receivers of the threads go; they are deleted on their threads after the batches posted before.
    ~WebSocketStreamBatches();
    WebSocketStreamBatches(const WebSocketStreamBatches &) = delete;
    WebSocketStreamBatches &operator=(const WebSocketStreamBatches &) = delete;

    // Adds a stream that has been moved to its worker thread, with the messages it is to write, to the batch of
    // its thread. The stream must stay alive until the batch has run there: its deletion is posted later.
    void add(WebSocketStream *stream, const QList<QByteArray> &messages);
    // Posts the batches filled since the last call, one to each thread that has one.
    void post();

private:
    QObject *receiverOf(QThread *thread);

    // One receiver on each thread that has streams, made on first use and kept for later batches.
    QHash<QThread *, QObject *> m_receivers;
    QHash<QThread *, WebSocketStreamBatchEvent *> m_pending;
};

} // namespace http_request_processor_impl
