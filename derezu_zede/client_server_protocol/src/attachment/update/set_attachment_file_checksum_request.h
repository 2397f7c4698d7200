#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Stores the SHA-1 digest the client computed over the whole file, against which the server checks the upload.
class SetAttachmentFileChecksumRequest : public Request
{
public:
    SetAttachmentFileChecksumRequest(); // the null request
    SetAttachmentFileChecksumRequest(quint32 requestId, qint64 attachmentId, const QByteArray &attachmentFileChecksum);

    qint64 attachmentId() const { return m_attachmentId; }
    const QByteArray &attachmentFileChecksum() const { return m_attachmentFileChecksum; }

    static SetAttachmentFileChecksumRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentId = 0;
    QByteArray m_attachmentFileChecksum;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentFileChecksumRequest)

// Confirms the stored checksum; an error when the attachment does not exist, already has a checksum or the
// request was refused.
class SetAttachmentFileChecksumResponse : public Response
{
public:
    SetAttachmentFileChecksumResponse(); // the null response
    SetAttachmentFileChecksumResponse(quint32 requestId, const ResponseError &error);

    static SetAttachmentFileChecksumResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetAttachmentFileChecksumResponse)

} // namespace client_server_protocol
