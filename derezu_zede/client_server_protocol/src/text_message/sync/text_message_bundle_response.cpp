#include "text_message_bundle_response.h"

#include "attachment_serializer.h"
#include "message_fields.h"
#include "sync_message_wires.h"
#include "text_message_serializer.h"
#include "text_message_sync_wires.h"

#include <QByteArrayView>

namespace client_server_protocol {

using namespace sync_wires;
using namespace text_message_wires;

// The messages and attachments by their counts only.
TESMAR_WIRE_FIELDS_FROM_LIST(TextMessageBundleResponse, WithoutErrorSlot())

// A list the serializers refuse gives the null response with only their own log lines.
TextMessageBundleResponse TextMessageBundleResponse::fromArgs(const ArgList &args)
{
    // Read by hand: the elements are checked first, and only a list of the wrong shape has a failure record
    // here; sets the serializers refuse are logged by them alone. The sets are decoded in place.
    ArgReader reader(args);
    const auto requestId = static_cast<quint32>(reader.readInt32());
    const QByteArrayView textMessageBytes = reader.readByteArrayView();
    const QByteArrayView attachmentBytes = reader.readByteArrayView();
    if (reader.hasError()) {
        message_fields_impl::logFailure(TESMAR_MESSAGE_SOURCE, args, reader, false);
        return TextMessageBundleResponse();
    }
    TextMessageSet textMessages;
    AttachmentSet attachments;
    if (!TextMessageSerializer::fromByteArray(QByteArray::fromRawData(textMessageBytes.data(), textMessageBytes.size()),
                                              &textMessages)
        || !AttachmentSerializer::fromByteArray(QByteArray::fromRawData(attachmentBytes.data(), attachmentBytes.size()),
                                                &attachments))
        return TextMessageBundleResponse();
    return TextMessageBundleResponse(requestId, textMessages, attachments);
}

ArgList TextMessageBundleResponse::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString TextMessageBundleResponse::toString() const
{
    return describeMessage(*this, wireFields());
}

} // namespace client_server_protocol
