#include "text_message/sync/text_message_page_budget.h"

#include "arg_list.h"
#include "attachment_engine.h"
#include "attachment_serializer.h"
#include "attachment_set.h"
#include "pool_call.h"
#include "text_message/text_message_handler_util.h"
#include "text_message_serializer.h"

#include <QThreadPool>

#include <algorithm>

using namespace client_server_protocol;

namespace network_message_processor_impl {

TextMessagePageBudget::TextMessagePageBudget(AttachmentEngine *attachmentEngine, qsizetype perMessageBytes,
                                             qsizetype maxBytes)
    : m_attachmentEngine(attachmentEngine)
    , m_perMessageBytes(perMessageBytes)
    , m_maxBytes(maxBytes)
{
}

qsizetype TextMessagePageBudget::textMessageBytes(const TextMessage &textMessage, qsizetype perMessageBytes)
{
    // Each message and each attachment is one ByteArray element of its list.
    return perMessageBytes + ArgList::byteArrayElementSize(TextMessageSerializer::serializedSize(textMessage));
}

bool TextMessagePageBudget::add(const TextMessage &textMessage)
{
    if (m_isFull)
        return false;
    return add(textMessage, textMessageBytes(textMessage, m_perMessageBytes),
               m_attachmentEngine->attachmentsByTextMessageId(textMessage.textMessageId()).attachments());
}

bool TextMessagePageBudget::add(const TextMessage &textMessage, qsizetype textMessageBytes,
                                const QList<Attachment> &attachments)
{
    if (m_isFull)
        return false;
    qsizetype bytes = textMessageBytes;
    for (const Attachment &attachment : attachments)
        bytes += attachmentBytes(attachment);
    if (!m_textMessages.isEmpty() && m_usedBytes + bytes > m_maxBytes) {
        m_isFull = true;
        return false;
    }
    m_usedBytes += bytes;
    m_textMessages.append(textMessage);
    m_attachments.append(attachments);
    // Past the attachments a page reads, the page is full whatever their bytes (as gather stops reading there).
    m_attachmentCount += attachments.size();
    if (m_attachmentCount >= MaxAttachmentsRead)
        m_isFull = true;
    return true;
}

QList<TextMessage> TextMessagePageBudget::inOrder(const TextMessageSet &textMessages, From from)
{
    QList<TextMessage> list = textMessages.textMessages();
    if (from == From::HighestId)
        std::reverse(list.begin(), list.end());
    return list;
}

void TextMessagePageBudget::addAll(const TextMessageSet &textMessages, From from)
{
    for (const TextMessage &textMessage : inOrder(textMessages, from)) {
        if (!add(textMessage))
            return;
    }
}

qsizetype TextMessagePageBudget::leastTextMessageBytes(const TextMessage &textMessage, qsizetype perMessageBytes)
{
    // Every character of the text takes at least one byte in its encoded form; counting it exactly is the pool's
    // work (textMessageBytes).
    return perMessageBytes + ArgList::byteArrayElementSize(textMessage.text().size());
}

qsizetype TextMessagePageBudget::attachmentBytes(const Attachment &attachment)
{
    return ArgList::byteArrayElementSize(AttachmentSerializer::serializedSize(attachment));
}

TextMessagePageBudget::Candidates TextMessagePageBudget::gather(AttachmentEngine *attachmentEngine,
                                                                const TextMessageSet &textMessages, From from,
                                                                qsizetype perMessageBytes, qsizetype maxBytes)
{
    Gatherer gatherer(attachmentEngine, perMessageBytes, maxBytes);
    for (const TextMessage &textMessage : inOrder(textMessages, from)) {
        if (!gatherer.take(textMessage))
            break;
    }
    return std::move(gatherer.candidates);
}

TextMessagePageBudget::Candidates TextMessagePageBudget::gatherInBatches(AttachmentEngine *attachmentEngine,
                                                                         const BatchReader &readBatch, From from,
                                                                         int limit, qsizetype perMessageBytes,
                                                                         qsizetype maxBytes)
{
    Gatherer gatherer(attachmentEngine, perMessageBytes, maxBytes);
    std::optional<qint64> boundary;
    qsizetype read = 0;
    while (read < limit) {
        // A batch holds no more than the bytes still free could take at the largest text, so that what is read past
        // the page is one message of that size at most, or kMinBatch messages.
        const qsizetype freeBytes = std::max<qsizetype>(0, maxBytes - gatherer.leastBytes());
        const int count = int(
            std::clamp<qsizetype>(freeBytes / TextMessageHandlerUtil::MaxTextUtf8Bytes + 1, kMinBatch, limit - read));
        const QList<TextMessage> batch = inOrder(readBatch(boundary, count), from);
        for (const TextMessage &textMessage : batch) {
            if (!gatherer.take(textMessage))
                return std::move(gatherer.candidates);
        }
        read += batch.size();
        if (batch.size() < count)
            break;
        boundary = batch.last().textMessageId();
    }
    return std::move(gatherer.candidates);
}

TextMessagePageBudget::Gatherer::Gatherer(AttachmentEngine *attachmentEngine, qsizetype perMessageBytes,
                                          qsizetype maxBytes)
    : candidates{{}, {}, perMessageBytes}
    , m_attachmentEngine(attachmentEngine)
    , m_maxBytes(maxBytes)
{
}

bool TextMessagePageBudget::Gatherer::take(const TextMessage &textMessage)
{
    // The page is cut from the front, and cut at the first message that does not fit: once what the messages read
    // so far surely take passes the bound, none after them can be on the page, and their attachments are not read.
    // The cut then gives the page it would give from every candidate. Attachments with short names may fill a
    // page's bytes only after tens of thousands of them: the reading stops at MaxAttachmentsRead as well, and the
    // page ends there.
    QList<Attachment> attachments;
    if (m_attachmentEngine)
        attachments = m_attachmentEngine->attachmentsByTextMessageId(textMessage.textMessageId()).attachments();
    m_leastBytes += leastTextMessageBytes(textMessage, candidates.perMessageBytes);
    for (const Attachment &attachment : std::as_const(attachments))
        m_leastBytes += attachmentBytes(attachment);
    m_attachmentsRead += attachments.size();
    candidates.inOrder.append(textMessage);
    candidates.attachments.append(std::move(attachments));
    return m_leastBytes <= m_maxBytes && m_attachmentsRead < MaxAttachmentsRead;
}

void TextMessagePageBudget::cutOnPool(QObject *context, Candidates candidates,
                                      std::function<void(const Page &page)> done, std::function<void()> failed)
{
    PoolCall::run<Page>(
        QThreadPool::globalInstance(), context,
        [candidates = std::move(candidates)] {
            TextMessagePageBudget page(nullptr, candidates.perMessageBytes);
            for (qsizetype i = 0; i < candidates.inOrder.size(); ++i) {
                const TextMessage &textMessage = candidates.inOrder.at(i);
                if (!page.add(textMessage, textMessageBytes(textMessage, candidates.perMessageBytes),
                              candidates.attachments.at(i)))
                    break;
            }
            return Page{page.textMessageSet(), page.attachmentSet()};
        },
        std::move(done), std::move(failed));
}

AttachmentSet TextMessagePageBudget::attachmentSet() const
{
    return AttachmentSet(m_attachments);
}

} // namespace network_message_processor_impl
