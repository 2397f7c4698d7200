#include "text_message/sync/text_message_page_budget.h"

#include "arg_list.h"
#include "attachment_engine.h"
#include "attachment_serializer.h"
#include "attachment_set.h"
#include "text_message_serializer.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

TextMessagePageBudget::TextMessagePageBudget(AttachmentEngine *attachmentEngine, qsizetype perMessageBytes,
                                             qsizetype maxBytes)
    : m_attachmentEngine(attachmentEngine)
    , m_perMessageBytes(perMessageBytes)
    , m_maxBytes(maxBytes)
{
}

bool TextMessagePageBudget::add(const TextMessage &textMessage)
{
    if (m_isFull)
        return false;
    // Each message and each attachment is one ByteArray element of its list.
    const QList<Attachment> attachments =
        m_attachmentEngine->attachmentsByTextMessageId(textMessage.textMessageId()).attachments();
    qsizetype bytes =
        m_perMessageBytes + ArgList::byteArrayElementSize(TextMessageSerializer::serializedSize(textMessage));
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

void TextMessagePageBudget::addAll(const TextMessageSet &textMessages, From from)
{
    const QList<TextMessage> &list = textMessages.textMessages();
    if (from == From::LowestId) {
        for (const TextMessage &textMessage : list) {
            if (!add(textMessage))
                return;
        }
        return;
    }
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (!add(*it))
            return;
    }
}

AttachmentSet TextMessagePageBudget::attachmentSet() const
{
    return AttachmentSet(m_attachments);
}

} // namespace network_message_processor_impl
