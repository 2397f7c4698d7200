#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QList>

namespace client_server_protocol {

// Marks text messages as read by the requesting user: the ids and, optionally, one read time (UTC milliseconds)
// per id in the same order. Without times the handler takes the time of handling for every message.
class SetTextMessagesReadTimestampsRequest : public Request
{
public:
    SetTextMessagesReadTimestampsRequest(); // the null request
    SetTextMessagesReadTimestampsRequest(quint32 requestId, const QList<qint64> &textMessageIds,
                                         const QList<qint64> &readTimestamps);

    // As sent: order and repeated ids kept.
    const QList<qint64> &textMessageIds() const { return m_textMessageIds; }
    // Empty, or one time per id.
    const QList<qint64> &readTimestamps() const { return m_readTimestamps; }

    // Also refuses read times whose count differs from the count of ids.
    static SetTextMessagesReadTimestampsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The two lists by their counts only.
    QString toString() const override;

private:
    static auto wireFields();

    QList<qint64> m_textMessageIds;
    QList<qint64> m_readTimestamps;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagesReadTimestampsRequest)

// Confirms the read marks, or carries why the request was refused.
class SetTextMessagesReadTimestampsResponse : public Response
{
#define SetTextMessagesReadTimestampsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetTextMessagesReadTimestampsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagesReadTimestampsResponse)

} // namespace client_server_protocol
