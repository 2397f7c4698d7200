/*
 * Turns an event's kind and data into the JSON text a browser receives, taking the "type" string
 * from the kind's name.
 */
#include "web_socket/json_event.h"

#include <QDebug>
#include <QJsonDocument>

namespace http_request_processor_impl {

QString JsonEventType::name() const
{
    switch (m_value) {
    case TextMessagesCreated:
        return QStringLiteral("TextMessagesCreated");
    case TextMessagesUpdated:
        return QStringLiteral("TextMessagesUpdated");
    case TextMessageDeleted:
        return QStringLiteral("TextMessageDeleted");
    case RoomCreated:
        return QStringLiteral("RoomCreated");
    case RoomUpdated:
        return QStringLiteral("RoomUpdated");
    case RoomDeleted:
        return QStringLiteral("RoomDeleted");
    }
    // Reached for a number outside the enum, which fromInt() lets through: 6 gives "6" after the
    // log line, so toString() still yields a complete event.
    const QString text = QString::number(m_value);
    qCritical().noquote() << "Unexpected JsonEventType value: " + text;
    return text;
}

QString JsonEvent::toString() const
{
    QJsonObject json;
    json.insert(QLatin1String("type"), m_type.name());
    json.insert(QLatin1String("data"), m_data);
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
}

} // namespace http_request_processor_impl
