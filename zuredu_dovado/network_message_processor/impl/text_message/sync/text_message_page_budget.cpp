#include "text_message/sync/text_message_page_budget.h"

#include "arg_list.h"
#include "attachment_engine.h"
#include "attachment_serializer.h"
#include "attachment_set.h"
#include "pool_call.h"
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
    Candidates candidates{inOrder(textMessages, from), {}, perMessageBytes};
    candidates.attachments.reserve(candidates.inOrder.size());
    // The page is cut from the front, and cut at the first message that does not fit: once what the messages read
    // so far surely take passes the bound, none after them can be on the page, and their attachments are not read.
    // The cut then gives the page it would give from every candidate. Attachments with short names may fill a
    // page's bytes only after tens of thousands of them: the reading stops at MaxAttachmentsRead as well, and the
    // page ends there.
    qsizetype leastBytes = 0;
    qsizetype attachmentsRead = 0;
    for (const TextMessage &textMessage : std::as_const(candidates.inOrder)) {
        QList<Attachment> attachments =
            attachmentEngine->attachmentsByTextMessageId(textMessage.textMessageId()).attachments();
        leastBytes += leastTextMessageBytes(textMessage, perMessageBytes);
        for (const Attachment &attachment : std::as_const(attachments))
            leastBytes += attachmentBytes(attachment);
        attachmentsRead += attachments.size();
        candidates.attachments.append(std::move(attachments));
        if (leastBytes > maxBytes || attachmentsRead >= MaxAttachmentsRead)
            break;
    }
    candidates.inOrder.resize(candidates.attachments.size());
    return candidates;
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
