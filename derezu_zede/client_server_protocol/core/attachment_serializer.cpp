/*
 * Converts attachments and sets of them to bytes and back by handing the work to the shared entity
 * templates. The set decoder is given the single-attachment decoder for its elements.
 */
#include "attachment_serializer.h"

#include "entity_fields_codec.h"
#include "entity_list_reader.h"

using client_server_protocol_impl::EntityListReader;

TESMAR_ENTITY_FIELDS_CODEC(Attachment)

namespace client_server_protocol {

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, Attachment *attachment)
{
    return client_server_protocol_impl::readEntity(bytes, attachment);
}

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, AttachmentSet *attachments)
{
    // The function is overloaded, so the parameter type of readEntities has to select the overload
    // for one attachment. The text names the failure of an element without bytes.
    return EntityListReader::readEntities<Attachment>(bytes, attachments, &AttachmentSerializer::fromByteArray,
                                                      "Empty element in an attachment set");
}

QByteArray AttachmentSerializer::toByteArray(const Attachment &attachment)
{
    return client_server_protocol_impl::writeEntity(attachment);
}

qsizetype AttachmentSerializer::serializedSize(const Attachment &attachment)
{
    return client_server_protocol_impl::entityByteSize(attachment);
}

QByteArray AttachmentSerializer::toByteArray(const AttachmentSet &attachments)
{
    return client_server_protocol_impl::writeEntityList<Attachment>(attachments);
}

} // namespace client_server_protocol
