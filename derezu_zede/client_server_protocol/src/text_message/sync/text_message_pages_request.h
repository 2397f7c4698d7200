#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the pages of a room's id-to-last-modified map, m_textMessagesPerPage entries each.
class TextMessagePagesRequest : public Request
{
public:
    static constexpr qint32 DefaultTextMessagesPerPage = 10;

    TextMessagePagesRequest(); // the null request
    TextMessagePagesRequest(quint32 requestId, qint64 roomId, qint32 textMessagesPerPage);

    qint64 roomId() const { return m_roomId; }
    // 10 when the client sent none.
    qint32 textMessagesPerPage() const { return m_textMessagesPerPage; }

    static TextMessagePagesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint32 m_textMessagesPerPage = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagePagesRequest)

} // namespace client_server_protocol
