#include "web_socket/web_socket_stream_batch.h"

#include "web_socket/web_socket_stream.h"

#include "commit_gate.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <vector>

namespace http_request_processor_impl {

namespace {

const QEvent::Type kWebSocketStreamBatchEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on one worker thread and has each batch posted to it written by the batch's streams, in order. The streams
// of a batch are alive when it arrives: a stream is deleted only by a deferred deletion that its connection posts
// to the same thread later than any batch it was part of.
class WebSocketStreamBatchReceiver : public QObject
{
public:
    WebSocketStreamBatchReceiver() = default;
    ~WebSocketStreamBatchReceiver() override
    {
        TsanAnnotations::acquire(this); // made and let go on the main thread, deleted on its own
    }

    bool event(QEvent *event) override;
};

} // namespace

class WebSocketStreamBatchEvent : public QEvent
{
public:
    struct Entry {
        WebSocketStream *stream;
        QList<QByteArray> messages;
    };

    WebSocketStreamBatchEvent()
        : QEvent(kWebSocketStreamBatchEvent)
    {
    }

    std::vector<Entry> m_entries;
};

namespace {

bool WebSocketStreamBatchReceiver::event(QEvent *event)
{
    // Before anything of the batch is read, its type too: it was filled on the main thread, after this receiver was
    // made there.
    TsanAnnotations::acquire(event);
    if (event->type() != kWebSocketStreamBatchEvent)
        return QObject::event(event);
    const auto *batch = static_cast<const WebSocketStreamBatchEvent *>(event);
    for (const WebSocketStreamBatchEvent::Entry &entry : batch->m_entries)
        entry.stream->writeMessages(entry.messages);
    return true;
}

} // namespace

WebSocketStreamBatches::~WebSocketStreamBatches()
{
    qDeleteAll(m_pending); // filled and never posted
    // Behind the batches still held back until the commit.
    CommitGate::afterSettled([receivers = m_receivers.values()] {
        for (QObject *receiver : receivers) {
            TsanAnnotations::release(receiver);
            receiver->deleteLater();
        }
    });
}

void WebSocketStreamBatches::add(WebSocketStream *stream, const QList<QByteArray> &messages)
{
    WebSocketStreamBatchEvent *&batch = m_pending[stream->thread()];
    if (batch == nullptr)
        batch = new WebSocketStreamBatchEvent;
    batch->m_entries.push_back(WebSocketStreamBatchEvent::Entry{stream, messages});
}

void WebSocketStreamBatches::post()
{
    if (m_pending.isEmpty())
        return;
    QList<std::pair<QObject *, WebSocketStreamBatchEvent *>> batches;
    batches.reserve(m_pending.size());
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        batches.append({receiverOf(it.key()), it.value()});
    m_pending.clear();
    // A change announced while its writes are not yet committed goes once they are, and nowhere when they are
    // rolled back. The streams and receivers outlive what is held for them (their deletions wait as well).
    CommitGate::afterCommit(
        [batches] {
            for (const auto &[receiver, batch] : batches) {
                TsanAnnotations::release(batch); // read and deleted on the streams' thread
                QCoreApplication::postEvent(receiver, batch);
            }
        },
        [batches] {
            for (const auto &entry : batches)
                delete entry.second;
        });
}

QObject *WebSocketStreamBatches::receiverOf(QThread *thread)
{
    QObject *&receiver = m_receivers[thread];
    if (receiver == nullptr) {
        receiver = new WebSocketStreamBatchReceiver;
        receiver->moveToThread(thread);
    }
    return receiver;
}

} // namespace http_request_processor_impl
