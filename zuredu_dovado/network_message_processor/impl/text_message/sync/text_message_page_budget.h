#pragma once

#include "attachment.h"
#include "attachment_set.h"
#include "create_attachment_request.h"
#include "text_message.h"
#include "text_message_set.h"
#include "text_messages_response.h"

#include <QList>

#include <functional>
#include <optional>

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
    // The attachments a page reads on the main thread, however few bytes they take: ten messages' worth at their
    // limit. The page ends after the message with which the count is reached, as if the client had asked for fewer;
    // add counts them too, so a page built message by message (a bundle) ends there as well.
    static constexpr qsizetype MaxAttachmentsRead =
        10 * client_server_protocol::CreateAttachmentRequest::MaxAttachmentsPerTextMessage;

    // perMessageBytes: what the answer carries beside each message, such as an entry of a map keyed by its id.
    // attachmentEngine is null where the attachments come with the messages (cutOnPool).
    explicit TextMessagePageBudget(AttachmentEngine *attachmentEngine, qsizetype perMessageBytes = 0,
                                   qsizetype maxBytes = MaxBytes);

    // Adds the message and its attachments when they fit, or when the page is still empty; false when the page is
    // full, and for every message after.
    bool add(const TextMessage &textMessage);

    // Adds the set's messages nearest to where the client stands first: from the lowest id up, or from the
    // highest down; the rest is left to the client's next request.
    enum class From { LowestId, HighestId };
    void addAll(const TextMessageSet &textMessages, From from);

    // What a page is cut from, read together on the main thread, in one turn: the messages in the order they are
    // added, each with its attachments, as far as the page can reach: the reading stops after the message with
    // which what they take surely passes maxBytes.
    struct Candidates {
        QList<TextMessage> inOrder;
        QList<QList<Attachment>> attachments;
        qsizetype perMessageBytes = 0;
    };
    static Candidates gather(AttachmentEngine *attachmentEngine, const TextMessageSet &textMessages, From from,
                             qsizetype perMessageBytes = 0, qsizetype maxBytes = MaxBytes);
    // The same candidates read from the storage in batches, so that a page of large messages reads a few rows more
    // than it can carry, not its whole limit: readBatch(boundary, count) gives the `count` messages nearest to
    // where the client stands past the boundary id (past none when nullopt), in any order, fewer only when there
    // are no more. Each batch is as many messages as the bytes still free could take at the largest text, and at
    // least kMinBatch; the reading stops where gather stops, or after limit messages. attachmentEngine may be null
    // where the answer carries no attachments.
    using BatchReader = std::function<TextMessageSet(std::optional<qint64> boundary, int count)>;
    static Candidates gatherInBatches(AttachmentEngine *attachmentEngine, const BatchReader &readBatch, From from,
                                      int limit, qsizetype perMessageBytes = 0, qsizetype maxBytes = MaxBytes);
    static constexpr int kMinBatch = 8;
    // The page cut from them.
    struct Page {
        TextMessageSet textMessages;
        AttachmentSet attachments;
    };
    // Cuts the page on the thread pool, the long part of filling it (megabytes of text counted), which needs no
    // engine: done gets it on the context's thread, unless the context has gone by then; failed comes in its place
    // when the cut throws. Main thread.
    static void cutOnPool(QObject *context, Candidates candidates, std::function<void(const Page &page)> done,
                          std::function<void()> failed);

    bool isFull() const { return m_isFull; }
    qsizetype usedBytes() const { return m_usedBytes; }
    TextMessageSet textMessageSet() const { return TextMessageSet(m_textMessages); }
    AttachmentSet attachmentSet() const;
    const QList<TextMessage> &textMessages() const { return m_textMessages; }

private:
    // Takes the candidates in page order and says when the page can reach no further.
    class Gatherer
    {
    public:
        Gatherer(AttachmentEngine *attachmentEngine, qsizetype perMessageBytes, qsizetype maxBytes);
        // Reads the message's attachments and counts it; false once what was taken surely passes maxBytes or the
        // attachments a page reads, the message taken with it.
        bool take(const TextMessage &textMessage);
        qsizetype leastBytes() const { return m_leastBytes; }
        Candidates candidates;

    private:
        AttachmentEngine *m_attachmentEngine;
        qsizetype m_maxBytes;
        qsizetype m_leastBytes = 0;
        qsizetype m_attachmentsRead = 0;
    };

    // add with the message's own share counted and its attachments read already.
    bool add(const TextMessage &textMessage, qsizetype textMessageBytes, const QList<Attachment> &attachments);
    static qsizetype textMessageBytes(const TextMessage &textMessage, qsizetype perMessageBytes);
    // At most textMessageBytes, counted without encoding the text.
    static qsizetype leastTextMessageBytes(const TextMessage &textMessage, qsizetype perMessageBytes);
    static qsizetype attachmentBytes(const Attachment &attachment);
    static QList<TextMessage> inOrder(const TextMessageSet &textMessages, From from);

    AttachmentEngine *m_attachmentEngine;
    const qsizetype m_perMessageBytes;
    const qsizetype m_maxBytes;
    qsizetype m_usedBytes = 0;
    qsizetype m_attachmentCount = 0;
    bool m_isFull = false;
    QList<TextMessage> m_textMessages;
    QList<Attachment> m_attachments;
};

} // namespace network_message_processor_impl
