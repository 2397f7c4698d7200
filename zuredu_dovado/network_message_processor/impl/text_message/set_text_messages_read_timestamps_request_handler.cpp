/*
 * Checks a client's list of read marks, brings each time into the permitted range and passes them
 * to the text message engine in a single call. A malformed request is refused as a whole before
 * the engine is touched, whereas an engine refusal comes back after that call. Either way the
 * client gets the error text, even when the log line is suppressed.
 */
#include "text_message/set_text_messages_read_timestamps_request_handler.h"

#include "text_message/text_message_handler_util.h"

#include "engine.h"
#include "text_message_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QMap>

using namespace client_server_protocol;

namespace network_message_processor_impl {

Response *SetTextMessagesReadTimestampsRequestHandler::handle()
{
    const quint32 requestId = m_request.requestId();
    // Read once, so that ids without a given time share one mark and the upper bound is the same
    // for the whole list.
    const qint64 now = TextMessageHandlerUtil::nowUtcMillis();
    const QList<qint64> &textMessageIds = m_request.textMessageIds();
    const QList<qint64> &readTimestamps = m_request.readTimestamps();

    QString errorText;
    if (textMessageIds.size() > TextMessageHandlerUtil::MaxIdCount) {
        errorText = QStringLiteral("Too many text message ids: %1, at most %2 allowed")
                        .arg(textMessageIds.size())
                        .arg(TextMessageHandlerUtil::MaxIdCount);
    } else if (!readTimestamps.isEmpty() && readTimestamps.size() != textMessageIds.size()) {
        errorText = QStringLiteral("Read timestamps do not match the text message ids: %1 timestamps for %2 ids")
                        .arg(readTimestamps.size())
                        .arg(textMessageIds.size());
    }
    if (!errorText.isEmpty()) {
        if (admitLogLine())
            qWarning().noquote() << "SetTextMessagesReadTimestampsRequest refused:" << errorText;
        return new SetTextMessagesReadTimestampsResponse(requestId, ResponseError(errorText));
    }

    // A repeated id takes the time of its last position.
    QMap<qint64, qint64> readTimes;
    // The size check above keeps readTimestamps.at(i) in range. Two empty lists pass it, and the
    // engine then gets an empty map.
    for (qsizetype i = 0; i < textMessageIds.size(); ++i) {
        qint64 readTime = now;
        if (!readTimestamps.isEmpty()) {
            // A time an hour ahead becomes now, and one before the earliest permitted time is
            // raised to it.
            readTime = qMax(qMin(readTimestamps.at(i), now), TextMessageHandlerUtil::EarliestReadTimestampUtcMillis);
        }
        readTimes.insert(textMessageIds.at(i), readTime);
    }
    // The engine keeps the marks of the messages the requester may see and refuses the others, which the answer
    // names: a mark that was not kept is never answered as kept.
    const EngineResult<void> set =
        m_server->engine()->textMessageEngine()->setTextMessageReadTimestamps(m_userId, readTimes);
    if (!set.isRefused())
        return new SetTextMessagesReadTimestampsResponse(requestId, ResponseError());
    const EngineRefusal &refusal = set.refusal();
    if (admitLogLine())
        qWarning().noquote() << "SetTextMessagesReadTimestampsRequest refused:" << refusal.text();
    return new SetTextMessagesReadTimestampsResponse(requestId, ResponseError(refusal.text()));
}

} // namespace network_message_processor_impl
