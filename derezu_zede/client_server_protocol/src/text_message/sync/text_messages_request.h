#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for whole text messages by id; the answer holds those that lie in the requesting user's rooms.
class TextMessagesRequest : public Request
{
public:
    TextMessagesRequest(); // the null request
    TextMessagesRequest(quint32 requestId, const FlatSet<qint64> &textMessageIds);

    // Ascending, without repeats.
    const FlatSet<qint64> &textMessageIds() const { return m_textMessageIds; }

    static TextMessagesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The ids by their count only.
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_textMessageIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesRequest)

} // namespace client_server_protocol
