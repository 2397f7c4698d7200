#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QMap>

namespace client_server_protocol {

// Asks for the text messages of several rooms at once: per room id the smallest wanted message id.
class TextMessageBundleRequest : public Request
{
public:
    TextMessageBundleRequest(); // the null request
    TextMessageBundleRequest(quint32 requestId, const QMap<qint64, qint64> &roomIdToMinTextMessageIdMap);

    const QMap<qint64, qint64> &roomIdToMinTextMessageIdMap() const { return m_roomIdToMinTextMessageIdMap; }

    static TextMessageBundleRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The map as [room id=smallest id, ...].
    QString toString() const override;

private:
    static auto wireFields();

    QMap<qint64, qint64> m_roomIdToMinTextMessageIdMap;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageBundleRequest)

} // namespace client_server_protocol
