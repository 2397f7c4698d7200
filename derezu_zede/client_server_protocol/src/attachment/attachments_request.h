#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the stored attachment records with the given ids.
class AttachmentsRequest : public Request
{
public:
    AttachmentsRequest(); // the null request
    AttachmentsRequest(quint32 requestId, const FlatSet<qint64> &attachmentIds);

    const FlatSet<qint64> &attachmentIds() const { return m_attachmentIds; }

    static AttachmentsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_attachmentIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentsRequest)

} // namespace client_server_protocol
