#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates the record of a file attached to a text message; the file itself follows in chunks.
class CreateAttachmentRequest : public Request
{
public:
    // The text message id that stands for the requesting user's latest text message in the room.
    static constexpr qint64 LatestTextMessageOfUser = -1;

    CreateAttachmentRequest(); // the null request
    CreateAttachmentRequest(quint32 requestId, qint64 roomId, qint64 textMessageId, const QString &fileName,
                            qint64 fileSize);

    qint64 roomId() const { return m_roomId; }
    qint64 textMessageId() const { return m_textMessageId; }
    const QString &fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }

    static CreateAttachmentRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_textMessageId = 0;
    QString m_fileName;
    qint64 m_fileSize = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateAttachmentRequest)

} // namespace client_server_protocol
