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
    return m_isFull ? false : add(textMessage, textMessageBytes(textMessage, m_perMessageBytes));
}

bool TextMessagePageBudget::add(const TextMessage &textMessage, qsizetype textMessageBytes)
{
    if (m_isFull)
        return false;
    const QList<Attachment> attachments =
        m_attachmentEngine->attachmentsByTextMessageId(textMessage.textMessageId()).attachments();
    qsizetype bytes = textMessageBytes;
    for (const Attachment &attachment : attachments)
        bytes += ArgList::byteArrayElementSize(AttachmentSerializer::toByteArray(attachment).size());
    if (!m_textMessages.isEmpty() && m_usedBytes + bytes > m_maxBytes) {
        m_isFull = true;
        return false;
    }
    m_usedBytes += bytes;
    m_textMessages.append(textMessage);
    m_attachments.append(attachments);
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

void TextMessagePageBudget::countOnPool(QObject *context, const TextMessageSet &textMessages, From from,
                                        qsizetype perMessageBytes, std::function<void(const Counted &counted)> done)
{
    PoolCall::run<Counted>(
        QThreadPool::globalInstance(), context,
        [list = inOrder(textMessages, from), perMessageBytes] {
            Counted counted{list, {}};
            qsizetype total = 0;
            for (const TextMessage &textMessage : list) {
                if (total > MaxBytes)
                    break;
                counted.bytes.append(textMessageBytes(textMessage, perMessageBytes));
                total += counted.bytes.last();
            }
            return counted;
        },
        std::move(done));
}

void TextMessagePageBudget::addAll(const Counted &counted)
{
    // The messages beyond those counted do not fit: the ones counted pass the bound alone.
    for (qsizetype i = 0; i < counted.bytes.size(); ++i) {
        if (!add(counted.inOrder.at(i), counted.bytes.at(i)))
            return;
    }
}

AttachmentSet TextMessagePageBudget::attachmentSet() const
{
    return AttachmentSet(m_attachments);
}

} // namespace network_message_processor_impl
