#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>
#include <QMap>

namespace client_server_protocol {

// The summary checksum (20-byte SHA-1) of every room of the requesting user, by room id; a room without text
// messages has the digest of empty input. It carries no error.
class TextMessageSummaryChecksumsResponse : public Response
{
public:
    TextMessageSummaryChecksumsResponse(); // the null response
    TextMessageSummaryChecksumsResponse(quint32 requestId, const QMap<qint64, QByteArray> &roomIdToChecksumMap);

    const QMap<qint64, QByteArray> &roomIdToChecksumMap() const { return m_roomIdToChecksumMap; }

    static TextMessageSummaryChecksumsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The map as {room id:checksum in hexadecimal, ...}.
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, QByteArray> m_roomIdToChecksumMap;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageSummaryChecksumsResponse)

} // namespace client_server_protocol
