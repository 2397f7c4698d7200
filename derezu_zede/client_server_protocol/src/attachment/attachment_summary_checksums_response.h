#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>
#include <QMap>

namespace client_server_protocol {

// One summary checksum per room of the user: the SHA-1 over the checksums of the pages of the room's attachments.
// It carries no error.
class AttachmentSummaryChecksumsResponse : public Response
{
public:
    AttachmentSummaryChecksumsResponse(); // the null response
    AttachmentSummaryChecksumsResponse(quint32 requestId, const QMap<qint64, QByteArray> &roomIdToChecksumMap);

    const QMap<qint64, QByteArray> &roomIdToChecksumMap() const { return m_roomIdToChecksumMap; }

    static AttachmentSummaryChecksumsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, QByteArray> m_roomIdToChecksumMap;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentSummaryChecksumsResponse)

} // namespace client_server_protocol
