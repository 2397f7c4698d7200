#pragma once

#include "attachment.h"
#include "attachment_set.h"
#include "text_message.h"
#include "text_message_set.h"
#include "text_messages_response.h"

#include <QList>

#include <functional>

class AttachmentEngine;
class QObject;

namespace network_message_processor_impl {

// The messages of one answer, with their attachments, as far as they fit one frame. A page stops before the
// encoded size of what it carries would pass its bound, as if the client had asked for fewer messages; it always
// holds at least one message, which fits alone, and the client asks on from where the page ends.
class TextMessagePageBudget
{
public:
    // What the messages, their attachments and the entries beside them may take in one answer: the bound of a
    // TextMessagesResponse's list, which leaves the frame room for the answer's other fields and for compression.
    static constexpr qsizetype MaxBytes = client_server_protocol::TextMessagesResponse::MaxTextMessagesBytes;

    // perMessageBytes: what the answer carries beside each message, such as an entry of a map keyed by its id.
    explicit TextMessagePageBudget(AttachmentEngine *attachmentEngine, qsizetype perMessageBytes = 0,
                                   qsizetype maxBytes = MaxBytes);

    // Adds the message and its attachments when they fit, or when the page is still empty; false when the page is
    // full, and for every message after.
    bool add(const TextMessage &textMessage);

    // Adds the set's messages nearest to where the client stands first: from the lowest id up, or from the
    // highest down; the rest is left to the client's next request.
    enum class From { LowestId, HighestId };
    void addAll(const TextMessageSet &textMessages, From from);

    // The messages' own shares of a page in the order they are added, as far as they alone fit the bound (their
    // attachments only add to it): the long part of filling a page, megabytes of text counted, which needs no engine.
    struct Counted {
        QList<TextMessage> inOrder;
        QList<qsizetype> bytes;
    };
    // Counts them on the thread pool, with perMessageBytes as the page's; done gets them on the context's thread,
    // unless the context has gone by then. Main thread.
    static void countOnPool(QObject *context, const TextMessageSet &textMessages, From from, qsizetype perMessageBytes,
                            std::function<void(const Counted &counted)> done);
    // As addAll, with the shares counted.
    void addAll(const Counted &counted);

    bool isFull() const { return m_isFull; }
    qsizetype usedBytes() const { return m_usedBytes; }
    TextMessageSet textMessageSet() const { return TextMessageSet(m_textMessages); }
    AttachmentSet attachmentSet() const;
    const QList<TextMessage> &textMessages() const { return m_textMessages; }

private:
    // add with the message's own share counted already.
    bool add(const TextMessage &textMessage, qsizetype textMessageBytes);
    static qsizetype textMessageBytes(const TextMessage &textMessage, qsizetype perMessageBytes);
    static QList<TextMessage> inOrder(const TextMessageSet &textMessages, From from);

    AttachmentEngine *m_attachmentEngine;
    const qsizetype m_perMessageBytes;
    const qsizetype m_maxBytes;
    qsizetype m_usedBytes = 0;
    bool m_isFull = false;
    QList<TextMessage> m_textMessages;
    QList<Attachment> m_attachments;
};

} // namespace network_message_processor_impl
