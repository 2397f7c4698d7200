#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the summary checksum of every room of the requesting user, its id-to-last-modified map cut into
// pages of m_textMessagesPerPage entries.
class TextMessageSummaryChecksumsRequest : public Request
{
public:
    static constexpr qint32 DefaultTextMessagesPerPage = 10;

    TextMessageSummaryChecksumsRequest(); // the null request
    TextMessageSummaryChecksumsRequest(quint32 requestId, qint32 textMessagesPerPage);

    // 10 when the client sent none.
    qint32 textMessagesPerPage() const { return m_textMessagesPerPage; }

    static TextMessageSummaryChecksumsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint32 m_textMessagesPerPage = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageSummaryChecksumsRequest)

} // namespace client_server_protocol
